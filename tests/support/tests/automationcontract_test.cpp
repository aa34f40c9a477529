// The automation contract run on the in-memory double.

#include <tests/support/automationcontract.h>
#include <tests/support/fakeexcel.h>

namespace testsupport
{
namespace
{

using excel::Variant;

// The contract's workbook, set up directly in a fresh double for each case.
class FakeBackend
{
public:
    // The initialiser list uses m_fake, which works only because m_fake is declared before m_app;
    // each contract case gets a fresh FakeBackend, so every case starts from this same workbook
    // with nothing left over from another case.
    FakeBackend() : m_app(m_fake.addApplication())
    {
        const auto workbook = m_fake.addWorkbook(workbookPath());
        const auto invoice = workbook->addSheet(QStringLiteral("Invoice"));
        // The double does not compute formulas: each formula cell stores the formula text together
        // with the result it should show, given here as result.
        const auto formula = [](const char *text, const Variant &result,
                                const QString &format = QString()) {
            return FakeCell{result, QString::fromLatin1(text), false, format};
        };
        invoice->setCell(QStringLiteral("A1"), Variant::text(QStringLiteral("Invoice")));
        invoice->setCell(QStringLiteral("B2"), Variant::real(42));
        // B3 and B8 differ only by the half day in 44927.5, so the contract can read a whole date
        // and a date with a time part from the same format.
        invoice->setCell(QStringLiteral("B3"),
                         FakeCell{Variant::date(44927), {}, false, QStringLiteral("date")});
        invoice->setCell(
            QStringLiteral("B4"),
            FakeCell{Variant::currency(12345678), {}, false, QStringLiteral("currency")});
        invoice->setCell(QStringLiteral("B5"), Variant::boolean(true));
        invoice->setCell(QStringLiteral("B6"), formula("=1/0", Variant::error(2007)));
        invoice->setCell(QStringLiteral("B7"),
                         formula("=MoreInvoicePositions!K8", Variant::real(21)));
        invoice->setCell(QStringLiteral("B8"),
                         FakeCell{Variant::date(44927.5), {}, false, QStringLiteral("date")});
        // A number held as text, so the contract can tell "12" stored as text apart from the real
        // 42 in B2.
        invoice->setCell(QStringLiteral("B9"), Variant::text(QStringLiteral("12")));
        invoice->setCell(QStringLiteral("B10"),
                         formula("=A1", Variant::text(QStringLiteral("Invoice"))));
        invoice->setCell(QStringLiteral("B11"),
                         FakeCell{Variant::real(0.125), {}, false, QStringLiteral("percent")});
        invoice->setCell(QStringLiteral("B12"), formula("=NA()", Variant::error(2042)));
        const auto amount = [](const Variant &value) {
            return FakeCell{value, {}, false, QStringLiteral("currency")};
        };
        // The J cells put amounts at the far ends of their types under the currency format: a
        // currency close to the lowest a 64-bit integer holds, a real with 17 digits, and reals of
        // plus and minus 1e300.
        invoice->setCell(QStringLiteral("J2"), amount(Variant::currency(-9000000000000000000)));
        invoice->setCell(QStringLiteral("J3"), amount(Variant::real(12345678901234500.0)));
        invoice->setCell(QStringLiteral("J4"), amount(Variant::real(1e300)));
        invoice->setCell(QStringLiteral("J5"), amount(Variant::real(-1e300)));
        invoice->setCell(QStringLiteral("C2"),
                         FakeCell{Variant::real(3.14159), {}, false, QStringLiteral("bold")});
        invoice->setCell(QStringLiteral("D2"), formula("=C2*2", Variant::real(6.28318)));
        invoice->setCell(QStringLiteral("C3"), Variant::text(QStringLiteral("x")));
        // The double merges no cells: a merged area's hidden cells are empty.
        invoice->setCell(QStringLiteral("E2"), Variant::text(QStringLiteral("merged")));
        // Column 3 and row 2 get sizes other than the default, so reading them back shows whether
        // the contract's calls reach the right column and row.
        invoice->setColumnWidth(3, 28);
        invoice->setRowHeightAt(2, 30);
        invoice->setPrintArea(QStringLiteral("$A$1:$F$20"));
        invoice->addShape(QStringLiteral("Bank: Example"));
        // A shape without text sits next to the one with text, for the case of reading an empty
        // shape.
        invoice->addShape(QString());

        const auto positions = workbook->addSheet(QStringLiteral("MoreInvoicePositions"));
        // Writes 1 to 6 into K2 to K7 (row i + 1), so the SUM in K8 and the result copied into
        // Invoice!B7 are both 1+2+3+4+5+6 = 21.
        for (int i = 1; i <= 6; ++i)
            positions->setCell(QStringLiteral("K%1").arg(i + 1), Variant::real(i));
        positions->setCell(QStringLiteral("K8"), formula("=SUM(K2:K7)", Variant::real(21)));
        positions->setPrintArea(QStringLiteral("$K$1:$K$8"));

        // A sheet with no cells at all, for reads that find nothing.
        workbook->addSheet(QStringLiteral("Empty"));
        const auto locked = workbook->addSheet(QStringLiteral("Locked"));
        locked->setCell(QStringLiteral("A1"), Variant::text(QStringLiteral("locked")));
        // The sheet is protected with a password, for the contract's cases on locked sheets.
        locked->setProtection(true, QStringLiteral("secret"));
        const auto notes = workbook->addSheet(QStringLiteral("Notes"));
        notes->setCell(QStringLiteral("A1"), Variant::text(QStringLiteral("notes")));
        notes->setCell(QStringLiteral("D4"), Variant::text(QStringLiteral("more notes")));
        // A print area made of two separate areas joined by a comma.
        notes->setPrintArea(QStringLiteral("$A$1:$B$2,$D$4:$E$5"));
    }

    std::shared_ptr<excel::Application> application() { return m_app; }
    // These paths are only keys in the double's list of workbooks: the workbook path is registered
    // above, while the missing path never is, so opening it fails as opening an unregistered path
    // does.
    QString workbookPath() const { return QStringLiteral("/data/invoice.xlsx"); }
    QString missingPath() const { return QStringLiteral("/data/missing.xlsx"); }

private:
    FakeAutomation m_fake;
    std::shared_ptr<FakeApplication> m_app;
};

} // namespace

// Runs each case of the typed AutomationContract suite with FakeBackend as its backend, under the
// name Fake.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, AutomationContract, FakeBackend);

} // namespace testsupport
