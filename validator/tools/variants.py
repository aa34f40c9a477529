#!/usr/bin/env python3
"""Writes single-fault variants of sound invoices for the differential test.

usage: variants.py [OUTPUT_DIR]

The bases are this tool's own documents (einvoice/tests/data/*.xml) and the
hand-written ones in validator/tests/differential/base/. Each fault of the
table FAULTS below names the bases it is made from and one or more edits of
an element found by its path; the variant is the base with those edits, as
OUTPUT_DIR/<base>.<fault>.xml (OUTPUT_DIR defaults to
validator/tests/differential/variants/). The edits work on the text itself,
so everything the fault does not touch stays byte for byte as in the base
(line ends included). The same bases give the same files; a variant that
no fault makes any longer is removed.

A path is a list of steps separated by "/", the first a child of the root
element. A step is a qualified name with at most one condition:
    name[2]           the second such child, name[-1] the last one
    name[a/b=text]    the first whose a/b (a relative path) holds text
    name[a/@attr=v]   the first whose a carries attr="v"
    name[a]           the first that has a
The first match is taken. A fault whose path does not match in one of its
bases, an edit that changes nothing, two faults giving the same document or
a variant that is not well-formed is refused with the reason and nothing is
written. A base larger than MAX_BYTES or holding a DOCTYPE is refused too.
Files are written to a temporary file beside their name and renamed over
it, so a link at the name is replaced, not followed.
"""
import re
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal
from pathlib import Path

from officialrules import write_replacing

ROOT = Path(__file__).resolve().parents[2]
OWN_BASES = ROOT / "einvoice/tests/data"
HAND_BASES = ROOT / "validator/tests/differential/base"
DEFAULT_OUTPUT = ROOT / "validator/tests/differential/variants"
MAX_BYTES = 1024 * 1024


class Refused(Exception):
    pass


# --- reading the element structure of the text --------------------------------------------

TOKEN = re.compile(
    r"<!--.*?-->|<\?.*?\?>|<!\[CDATA\[.*?\]\]>|<!"
    r"|<(/?)([A-Za-z_][\w:.-]*)((?:\s+[^\s=/>]+\s*=\s*(?:\"[^\"]*\"|'[^']*'))*)\s*(/?)>",
    re.S,
)
ATTRIBUTE = re.compile(r"([^\s=/>]+)\s*=\s*(?:\"([^\"]*)\"|'([^']*)')")


class Element:
    """One element of the text: the offsets of its start tag (start, head_end), of its end
    tag (tail_start, end; both head_end for an empty-element tag), its attributes and
    children."""

    def __init__(self, name, start, head_end, attributes, parent):
        self.name = name
        self.start = start
        self.head_end = head_end
        self.tail_start = head_end
        self.end = head_end
        self.attributes = attributes
        self.parent = parent
        self.children = []

    def content(self, text):
        return text[self.head_end : self.tail_start]


def parse(text):
    """The root element of text. Raises Refused on a DOCTYPE or tags that do not nest."""
    root = None
    open_elements = []
    for match in TOKEN.finditer(text):
        token = match.group(0)
        if token == "<!":
            raise Refused("holds a DOCTYPE or another declaration")
        if match.group(2) is None:
            continue
        closing, name, attributes, empty = match.groups()
        if closing:
            if not open_elements or open_elements[-1].name != name:
                raise Refused(f"the end tag </{name}> at {match.start()} closes nothing open")
            element = open_elements.pop()
            element.tail_start, element.end = match.start(), match.end()
            continue
        parent = open_elements[-1] if open_elements else None
        element = Element(
            name,
            match.start(),
            match.end(),
            {m.group(1): m.group(2) if m.group(2) is not None else m.group(3)
             for m in ATTRIBUTE.finditer(attributes)},
            parent,
        )
        if parent:
            parent.children.append(element)
        elif root is None:
            root = element
        else:
            raise Refused("has a second root element")
        if not empty:
            open_elements.append(element)
    if root is None or open_elements:
        raise Refused("has no root element or one left open")
    return root


STEP = re.compile(r"([\w:.-]+)(?:\[([^\]]*)\])?$")


def split_path(path):
    """The steps of path: "/" outside brackets separates them."""
    steps, depth, current = [], 0, ""
    for character in path:
        depth += {"[": 1, "]": -1}.get(character, 0)
        if character == "/" and depth == 0:
            steps.append(current)
            current = ""
        else:
            current += character
    return steps + [current]


def holds(element, condition, text):
    """Whether element meets a step's condition (the part between the brackets)."""
    relative, _, wanted = condition.partition("=")
    steps = split_path(relative)
    attribute = steps.pop()[1:] if steps[-1].startswith("@") else None
    found = find_in(element, steps, text) if steps else element
    if found is None:
        return False
    if attribute is not None:
        return found.attributes.get(attribute) == wanted
    return not wanted or found.content(text).strip() == wanted


def find_in(element, steps, text):
    for step in steps:
        match = STEP.match(step)
        if not match:
            raise Refused(f"a step of a path that is none: {step}")
        name, condition = match.groups()
        candidates = [child for child in element.children if child.name == name]
        if condition and re.fullmatch(r"-?\d+", condition):
            index = int(condition)
            index = index - 1 if index > 0 else index
            element = candidates[index] if -len(candidates) <= index < len(candidates) else None
        elif condition:
            element = next((c for c in candidates if holds(c, condition, text)), None)
        else:
            element = candidates[0] if candidates else None
        if element is None:
            return None
    return element


def find(text, path):
    element = find_in(parse(text), split_path(path), text)
    if element is None:
        raise Refused(f"no element at {path}")
    return element


# --- edits: each takes the text and returns it changed -------------------------------------


def line_start(text, offset):
    """The offset of the line's start when only blanks stand before offset on its line."""
    start = offset
    while start > 0 and text[start - 1] in " \t":
        start -= 1
    return start if start == 0 or text[start - 1] in "\r\n" else offset


def newline(text):
    return "\r\n" if "\r\n" in text else "\n"


def remove(path):
    def edit(text):
        element = find(text, path)
        start = line_start(text, element.start)
        end = element.end
        if start != element.start:
            for ending in ("\r\n", "\n"):
                if text.startswith(ending, end):
                    end += len(ending)
                    break
        return text[:start] + text[end:]

    return edit


def set_text(path, value):
    def edit(text):
        element = find(text, path)
        if element.children:
            raise Refused(f"{path} holds elements, not text")
        if element.head_end == element.end:
            raise Refused(f"{path} is an empty-element tag")
        return text[: element.head_end] + value + text[element.tail_start :]

    return edit


def blank(path, filling=""):
    return set_text(path, filling)


def shift(path, delta):
    """Adds delta to the number the element holds, keeping at least its decimals."""

    def edit(text):
        element = find(text, path)
        original = element.content(text).strip()
        digits = max(-Decimal(original).as_tuple().exponent, -Decimal(delta).as_tuple().exponent)
        value = Decimal(original) + Decimal(delta)
        return set_text(path, f"{value:.{digits}f}")(text)

    return edit


def with_decimals(path, digits):
    """The element's number written with digits decimals, its value unchanged."""

    def edit(text):
        value = Decimal(find(text, path).content(text).strip())
        return set_text(path, f"{value:.{digits}f}")(text)

    return edit


def set_attribute(path, name, value):
    """Sets the attribute, or removes it when value is None."""

    def edit(text):
        element = find(text, path)
        head = text[element.start : element.head_end]
        present = re.compile(r"\s+" + re.escape(name) + r"\s*=\s*(\"[^\"]*\"|'[^']*')")
        if value is None:
            if not present.search(head):
                raise Refused(f"{path} has no attribute {name}")
            head = present.sub("", head, count=1)
        elif present.search(head):
            head = present.sub(f' {name}="{value}"', head, count=1)
        else:
            head = re.sub(r"\s*(/?>)$", f' {name}="{value}"\\1', head)
        return text[: element.start] + head + text[element.head_end :]

    return edit


def place(text, element, fragment, after):
    """fragment on a line of its own before or after element, with its indentation."""
    start = line_start(text, element.start)
    indentation = text[start : element.start] if start != element.start else ""
    if after:
        return text[: element.end] + newline(text) + indentation + fragment + text[element.end :]
    return text[: element.start] + fragment + newline(text) + indentation + text[element.start :]


def insert(path, fragment, after=False):
    def edit(text):
        return place(text, find(text, path), fragment, after)

    return edit


def duplicate(path):
    """A copy of the element right after it."""

    def edit(text):
        element = find(text, path)
        return place(text, element, text[element.start : element.end], True)

    return edit


def rename(path, name):
    """The element's name changed in its start and end tag."""

    def edit(text):
        element = find(text, path)
        head = text[element.start : element.head_end].replace(element.name, name, 1)
        if element.head_end == element.end:
            return text[: element.start] + head + text[element.end :]
        return (text[: element.start] + head + text[element.head_end : element.tail_start]
                + f"</{name}>" + text[element.end :])

    return edit


def swap(path):
    """The element and the next element beside it exchange their places."""

    def edit(text):
        element = find(text, path)
        siblings = element.parent.children
        position = siblings.index(element)
        if position + 1 >= len(siblings):
            raise Refused(f"{path} is its parent's last element")
        following = siblings[position + 1]
        return (
            text[: element.start]
            + text[following.start : following.end]
            + text[element.end : following.start]
            + text[element.start : element.end]
            + text[following.end :]
        )

    return edit


def set_date(path, make):
    """The date the element holds (YYYYMMDD, format 102) replaced by make(year, month, day)."""

    def edit(text):
        value = find(text, path).content(text).strip()
        if not re.fullmatch(r"\d{8}", value):
            raise Refused(f"{path} holds no date of the form 102: {value}")
        return set_text(path, make(value[:4], value[4:6], value[6:]))(text)

    return edit


def exchange_texts(first, second):
    """The texts of two elements exchanged (a period's start and end)."""

    def edit(text):
        one, other = find(text, first).content(text), find(text, second).content(text)
        return set_text(second, one)(set_text(first, other)(text))

    return edit


# --- the faults ------------------------------------------------------------------------

CTX = "rsm:ExchangedDocumentContext"
DOC = "rsm:ExchangedDocument"
TX = "rsm:SupplyChainTradeTransaction"
LINE = TX + "/ram:IncludedSupplyChainTradeLineItem"
LINE_STL = LINE + "/ram:SpecifiedLineTradeSettlement"
LINE_TAX = LINE_STL + "/ram:ApplicableTradeTax"
LINE_ALLOWANCE = LINE_STL + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator=false]"
LINE_CHARGE = LINE_STL + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator=true]"
LINE_TOTAL = LINE_STL + "/ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount"
LINE_PERIOD = LINE_STL + "/ram:BillingSpecifiedPeriod"
NET_PRICE = LINE + "/ram:SpecifiedLineTradeAgreement/ram:NetPriceProductTradePrice"
QUANTITY = LINE + "/ram:SpecifiedLineTradeDelivery/ram:BilledQuantity"
ITEM = LINE + "/ram:SpecifiedTradeProduct"
AGREEMENT = TX + "/ram:ApplicableHeaderTradeAgreement"
SELLER = AGREEMENT + "/ram:SellerTradeParty"
SELLER_ADDRESS = SELLER + "/ram:PostalTradeAddress"
SELLER_CONTACT = SELLER + "/ram:DefinedTradeContact"
SELLER_VAT = SELLER + "/ram:SpecifiedTaxRegistration[ram:ID/@schemeID=VA]"
BUYER = AGREEMENT + "/ram:BuyerTradeParty"
BUYER_ADDRESS = BUYER + "/ram:PostalTradeAddress"
TAX_REPRESENTATIVE = AGREEMENT + "/ram:SellerTaxRepresentativeTradeParty"
DELIVERY = TX + "/ram:ApplicableHeaderTradeDelivery"
SHIP_TO = DELIVERY + "/ram:ShipToTradeParty"
DELIVERY_DATE = DELIVERY + "/ram:ActualDeliverySupplyChainEvent/ram:OccurrenceDateTime/udt:DateTimeString"
SETTLEMENT = TX + "/ram:ApplicableHeaderTradeSettlement"
MEANS = SETTLEMENT + "/ram:SpecifiedTradeSettlementPaymentMeans"
CARD = MEANS + "/ram:ApplicableTradeSettlementFinancialCard"
BREAKDOWN = SETTLEMENT + "/ram:ApplicableTradeTax"
EXEMPT_BREAKDOWN = BREAKDOWN + "[ram:ExemptionReason]"
PERIOD = SETTLEMENT + "/ram:BillingSpecifiedPeriod"
ALLOWANCE = SETTLEMENT + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator=false]"
CHARGE = SETTLEMENT + "/ram:SpecifiedTradeAllowanceCharge[ram:ChargeIndicator/udt:Indicator=true]"
TERMS = SETTLEMENT + "/ram:SpecifiedTradePaymentTerms"
DUE_DATE = TERMS + "/ram:DueDateDateTime/udt:DateTimeString"
TOTALS = SETTLEMENT + "/ram:SpecifiedTradeSettlementHeaderMonetarySummation"
ISSUE_DATE = DOC + "/ram:IssueDateTime/udt:DateTimeString"
PRECEDING = SETTLEMENT + "/ram:InvoiceReferencedDocument"

DE = "xrechnung_de_DE"
DE_EN = "zugferd_de_DE"
US = "xrechnung_en_US"
US_EN = "zugferd_en_US"
OWN = (DE, US, DE_EN, US_EN)
MULTI = "multivat"
AE = "reversecharge"
IC = "intracommunity"
CREDIT = "creditnote"
O = "outofscope"
HAND = (MULTI, AE, IC, CREDIT, O)
TWO = (DE, MULTI)
THREE = (DE, MULTI, AE)


def fault(name, bases, *edits):
    return (name, tuple(dict.fromkeys(bases)), edits)


FAULTS = [
    # An element missing.
    fault("missing-BT-1", TWO + (US,), remove(DOC + "/ram:ID")),
    fault("missing-BT-2", TWO, remove(DOC + "/ram:IssueDateTime")),
    fault("missing-BT-3", THREE + (CREDIT,), remove(DOC + "/ram:TypeCode")),
    fault("missing-BT-5", THREE + (IC,), remove(SETTLEMENT + "/ram:InvoiceCurrencyCode")),
    fault("missing-BT-9", (DE, MULTI, IC), remove(TERMS + "/ram:DueDateDateTime")),
    fault("missing-BT-9-BT-20", (DE, US_EN, MULTI, AE, IC, CREDIT), remove(TERMS)),
    fault("missing-BT-10", (MULTI, AE, IC, O), remove(AGREEMENT + "/ram:BuyerReference")),
    fault("missing-BT-23", (DE, MULTI), remove(CTX + "/ram:BusinessProcessSpecifiedDocumentContextParameter")),
    fault("missing-BT-24", THREE + (IC,), remove(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter")),
    fault("missing-BT-25", (CREDIT,), remove(PRECEDING + "/ram:IssuerAssignedID")),
    fault("missing-BT-27", THREE, remove(SELLER + "/ram:Name")),
    fault("missing-BT-29-BT-30", (O,), remove(SELLER + "/ram:ID"), remove(SELLER + "/ram:SpecifiedLegalOrganization")),
    fault("missing-BT-31", (DE, DE_EN, MULTI, CREDIT, IC), remove(SELLER_VAT)),
    fault("missing-BT-34", (DE, MULTI, O), remove(SELLER + "/ram:URIUniversalCommunication")),
    fault("missing-BT-35", (DE, IC), remove(SELLER_ADDRESS + "/ram:LineOne")),
    fault("missing-BT-37", (DE, US_EN, MULTI), remove(SELLER_ADDRESS + "/ram:CityName")),
    fault("missing-BT-38", (DE, MULTI), remove(SELLER_ADDRESS + "/ram:PostcodeCode")),
    fault("missing-BT-40", THREE + (AE,), remove(SELLER_ADDRESS + "/ram:CountryID")),
    fault("missing-BG-5", (DE, MULTI), remove(SELLER_ADDRESS)),
    fault("missing-BG-6", (DE, US_EN, MULTI, O), remove(SELLER_CONTACT)),
    fault("missing-BT-41", (DE, MULTI), remove(SELLER_CONTACT + "/ram:PersonName")),
    fault("missing-BT-42", (DE, MULTI, AE), remove(SELLER_CONTACT + "/ram:TelephoneUniversalCommunication")),
    fault("missing-BT-43", (DE, MULTI), remove(SELLER_CONTACT + "/ram:EmailURIUniversalCommunication")),
    fault("missing-BT-44", THREE, remove(BUYER + "/ram:Name")),
    fault("missing-BT-48", (MULTI, AE, IC), remove(BUYER + "/ram:SpecifiedTaxRegistration")),
    fault("missing-BT-49", (DE, MULTI, CREDIT), remove(BUYER + "/ram:URIUniversalCommunication")),
    fault("missing-BT-52", (DE, MULTI), remove(BUYER_ADDRESS + "/ram:CityName")),
    fault("missing-BT-53", (DE, MULTI), remove(BUYER_ADDRESS + "/ram:PostcodeCode")),
    fault("missing-BT-55", THREE + (IC,), remove(BUYER_ADDRESS + "/ram:CountryID")),
    fault("missing-BG-8", (DE, MULTI), remove(BUYER_ADDRESS)),
    fault("missing-BT-59", (MULTI,), remove(SETTLEMENT + "/ram:PayeeTradeParty/ram:Name")),
    fault("missing-BT-62", (AE,), remove(TAX_REPRESENTATIVE + "/ram:Name")),
    fault("missing-BT-63", (AE,), remove(TAX_REPRESENTATIVE + "/ram:SpecifiedTaxRegistration")),
    fault("missing-BG-12", (AE,), remove(TAX_REPRESENTATIVE + "/ram:PostalTradeAddress")),
    fault("missing-BT-69", (AE,), remove(TAX_REPRESENTATIVE + "/ram:PostalTradeAddress/ram:CountryID")),
    fault("missing-BT-72", (DE, MULTI, IC, CREDIT), remove(DELIVERY + "/ram:ActualDeliverySupplyChainEvent")),
    fault("missing-BT-75", (MULTI,), remove(SHIP_TO + "/ram:PostalTradeAddress/ram:LineOne")),
    fault("missing-BT-77", (MULTI, IC), remove(SHIP_TO + "/ram:PostalTradeAddress/ram:CityName")),
    fault("missing-BT-80", (MULTI, IC), remove(SHIP_TO + "/ram:PostalTradeAddress/ram:CountryID")),
    fault("missing-BG-15", (IC,), remove(SHIP_TO + "/ram:PostalTradeAddress")),
    fault("missing-BG-13", (IC,), remove(SHIP_TO)),
    fault("missing-BT-73-BT-74", (AE,), remove(PERIOD + "/ram:StartDateTime"), remove(PERIOD + "/ram:EndDateTime")),
    fault("missing-BG-14", (AE,), remove(PERIOD)),
    fault("missing-BT-81", (DE, US_EN, MULTI, O), remove(MEANS + "/ram:TypeCode")),
    fault("missing-BG-16", (DE, MULTI, AE, O), remove(MEANS)),
    fault("missing-BT-84", (DE, AE, IC, CREDIT), remove(MEANS + "/ram:PayeePartyCreditorFinancialAccount/ram:IBANID")),
    fault("missing-BG-17", (DE, IC), remove(MEANS + "/ram:PayeePartyCreditorFinancialAccount")),
    fault("missing-BT-87", (O,), remove(CARD + "/ram:ID")),
    fault("missing-BG-18", (O,), remove(CARD)),
    fault("missing-BT-89", (MULTI,), remove(TERMS + "/ram:DirectDebitMandateID")),
    fault("missing-BT-90", (MULTI,), remove(SETTLEMENT + "/ram:CreditorReferenceID")),
    fault("missing-BT-91", (MULTI,), remove(MEANS + "/ram:PayerPartyDebtorFinancialAccount")),
    fault("missing-BT-92", (MULTI,), remove(ALLOWANCE + "/ram:ActualAmount")),
    fault("missing-BT-93", (MULTI,), remove(ALLOWANCE + "/ram:BasisAmount")),
    fault("missing-BT-95", (MULTI,), remove(ALLOWANCE + "/ram:CategoryTradeTax")),
    fault("missing-BT-97-BT-98", (MULTI,), remove(ALLOWANCE + "/ram:Reason"), remove(ALLOWANCE + "/ram:ReasonCode")),
    fault("missing-BT-99", (MULTI, IC), remove(CHARGE + "/ram:ActualAmount")),
    fault("missing-BT-102", (MULTI, IC), remove(CHARGE + "/ram:CategoryTradeTax")),
    fault("missing-BT-104-BT-105", (MULTI, IC), remove(CHARGE + "/ram:Reason"), remove(CHARGE + "/ram:ReasonCode")),
    fault("missing-BT-106", THREE + (AE,), remove(TOTALS + "/ram:LineTotalAmount")),
    fault("missing-BT-107", (MULTI,), remove(TOTALS + "/ram:AllowanceTotalAmount")),
    fault("missing-BT-108", (MULTI, IC), remove(TOTALS + "/ram:ChargeTotalAmount")),
    fault("missing-BT-109", THREE, remove(TOTALS + "/ram:TaxBasisTotalAmount")),
    fault("missing-BT-110", THREE + (IC,), remove(TOTALS + "/ram:TaxTotalAmount")),
    fault("missing-BT-112", THREE, remove(TOTALS + "/ram:GrandTotalAmount")),
    fault("missing-BT-113", (MULTI, O), remove(TOTALS + "/ram:TotalPrepaidAmount")),
    fault("missing-BT-115", THREE + (US,), remove(TOTALS + "/ram:DuePayableAmount")),
    fault("missing-BG-22", (DE, MULTI), remove(TOTALS)),
    fault("missing-BG-23", (DE, US_EN, MULTI, AE, IC, O), remove(BREAKDOWN)),
    fault("missing-BG-23-E", (MULTI,), remove(BREAKDOWN + "[ram:CategoryCode=E]")),
    fault("missing-BT-116", (DE, MULTI, AE), remove(BREAKDOWN + "/ram:BasisAmount")),
    fault("missing-BT-117", (DE, MULTI, IC), remove(BREAKDOWN + "/ram:CalculatedAmount")),
    fault("missing-BT-118", (DE, MULTI, O), remove(BREAKDOWN + "/ram:CategoryCode")),
    fault("missing-BT-119", (DE, US_EN, MULTI, AE, O), remove(BREAKDOWN + "/ram:RateApplicablePercent")),
    fault("missing-BT-120", (MULTI,), remove(EXEMPT_BREAKDOWN + "/ram:ExemptionReason")),
    fault("missing-BT-120-BT-121", (AE, IC, O), remove(EXEMPT_BREAKDOWN + "/ram:ExemptionReasonCode"),
          remove(EXEMPT_BREAKDOWN + "/ram:ExemptionReason")),
    fault("missing-BT-126", THREE, remove(LINE + "/ram:AssociatedDocumentLineDocument/ram:LineID")),
    fault("missing-BT-129", THREE, remove(QUANTITY)),
    fault("missing-BT-130", THREE + (CREDIT,), set_attribute(QUANTITY, "unitCode", None)),
    fault("missing-BT-131", THREE, remove(LINE_TOTAL)),
    fault("missing-BT-134-BT-135", (AE,), remove(LINE_PERIOD + "/ram:StartDateTime"), remove(LINE_PERIOD + "/ram:EndDateTime")),
    fault("missing-BT-136", (MULTI,), remove(LINE_ALLOWANCE + "/ram:ActualAmount")),
    fault("missing-BT-139-BT-140", (MULTI,), remove(LINE_ALLOWANCE + "/ram:Reason"), remove(LINE_ALLOWANCE + "/ram:ReasonCode")),
    fault("missing-BT-141", (MULTI,), remove(LINE_CHARGE + "/ram:ActualAmount")),
    fault("missing-BT-144-BT-145", (MULTI,), remove(LINE_CHARGE + "/ram:Reason"), remove(LINE_CHARGE + "/ram:ReasonCode")),
    fault("missing-BT-146", THREE, remove(NET_PRICE)),
    fault("missing-BT-148", (DE,), remove(LINE + "/ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice")),
    fault("missing-BT-151", THREE + (O,), remove(LINE_TAX + "/ram:CategoryCode")),
    fault("missing-BT-152", (DE, MULTI, CREDIT), remove(LINE_TAX + "/ram:RateApplicablePercent")),
    fault("missing-BG-30", (DE, MULTI), remove(LINE_TAX)),
    fault("missing-BT-153", THREE, remove(ITEM + "/ram:Name")),
    fault("missing-BG-25", (CREDIT,), remove(TX + "/ram:IncludedSupplyChainTradeLineItem[-1]"),
          remove(TX + "/ram:IncludedSupplyChainTradeLineItem[-1]"), remove(LINE)),
    # An element blank: empty, or blanks only.
    fault("blank-BT-1", THREE, blank(DOC + "/ram:ID")),
    fault("blank-BT-1-spaces", (DE, O), blank(DOC + "/ram:ID", "   ")),
    fault("blank-BT-2", TWO, blank(ISSUE_DATE)),
    fault("blank-BT-3", TWO, blank(DOC + "/ram:TypeCode")),
    fault("blank-BT-5", TWO + (AE,), blank(SETTLEMENT + "/ram:InvoiceCurrencyCode")),
    fault("blank-BT-10", (DE, MULTI), blank(AGREEMENT + "/ram:BuyerReference")),
    fault("blank-BT-10-spaces", (DE, CREDIT), blank(AGREEMENT + "/ram:BuyerReference", " \t ")),
    fault("blank-BT-20", (MULTI, AE), blank(TERMS + "/ram:Description")),
    fault("blank-BT-22", (DE, MULTI), blank(DOC + "/ram:IncludedNote/ram:Content")),
    fault("blank-BT-23", (MULTI,), blank(CTX + "/ram:BusinessProcessSpecifiedDocumentContextParameter/ram:ID")),
    fault("blank-BT-24", THREE + (US, DE_EN), blank(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID")),
    fault("blank-BT-27", THREE, blank(SELLER + "/ram:Name")),
    fault("blank-BT-31", (DE, MULTI, IC), blank(SELLER_VAT + "/ram:ID")),
    fault("blank-BT-34", (DE, O), blank(SELLER + "/ram:URIUniversalCommunication/ram:URIID")),
    fault("blank-BT-37", (DE, MULTI), blank(SELLER_ADDRESS + "/ram:CityName")),
    fault("blank-BT-40", THREE, blank(SELLER_ADDRESS + "/ram:CountryID")),
    fault("blank-BT-41", (DE, MULTI), blank(SELLER_CONTACT + "/ram:PersonName")),
    fault("blank-BT-42", (DE, AE), blank(SELLER_CONTACT + "/ram:TelephoneUniversalCommunication/ram:CompleteNumber")),
    fault("blank-BT-43", (DE, MULTI), blank(SELLER_CONTACT + "/ram:EmailURIUniversalCommunication/ram:URIID")),
    fault("blank-BT-44", THREE, blank(BUYER + "/ram:Name")),
    fault("blank-BT-55", (DE, IC), blank(BUYER_ADDRESS + "/ram:CountryID")),
    fault("blank-BT-62", (AE,), blank(TAX_REPRESENTATIVE + "/ram:Name")),
    fault("blank-BT-80", (IC,), blank(SHIP_TO + "/ram:PostalTradeAddress/ram:CountryID")),
    fault("blank-BT-81", (DE, O), blank(MEANS + "/ram:TypeCode")),
    fault("blank-BT-84", (DE, AE, CREDIT), blank(MEANS + "/ram:PayeePartyCreditorFinancialAccount/ram:IBANID")),
    fault("blank-BT-87", (O,), blank(CARD + "/ram:ID")),
    fault("blank-BT-89", (MULTI,), blank(TERMS + "/ram:DirectDebitMandateID")),
    fault("blank-BT-90", (MULTI,), blank(SETTLEMENT + "/ram:CreditorReferenceID")),
    fault("blank-BT-91", (MULTI,), blank(MEANS + "/ram:PayerPartyDebtorFinancialAccount/ram:IBANID")),
    fault("blank-BT-97", (MULTI,), blank(ALLOWANCE + "/ram:Reason")),
    fault("blank-BT-104", (IC,), blank(CHARGE + "/ram:Reason")),
    fault("blank-BT-112", TWO, blank(TOTALS + "/ram:GrandTotalAmount")),
    fault("blank-BT-118", (DE, MULTI), blank(BREAKDOWN + "/ram:CategoryCode")),
    fault("blank-BT-119", (DE, AE), blank(BREAKDOWN + "/ram:RateApplicablePercent")),
    fault("blank-BT-120", (MULTI, AE), blank(EXEMPT_BREAKDOWN + "/ram:ExemptionReason", "  ")),
    fault("blank-BT-126", THREE, blank(LINE + "/ram:AssociatedDocumentLineDocument/ram:LineID")),
    fault("blank-BT-129", TWO, blank(QUANTITY)),
    fault("blank-BT-130", THREE, set_attribute(QUANTITY, "unitCode", "")),
    fault("blank-BT-131", TWO, blank(LINE_TOTAL)),
    fault("blank-BT-151", TWO, blank(LINE_TAX + "/ram:CategoryCode")),
    fault("blank-BT-153", THREE, blank(ITEM + "/ram:Name")),
    # A wrong code.
    fault("wrong-BT-3-999", TWO, set_text(DOC + "/ram:TypeCode", "999")),
    fault("wrong-BT-3-71", (DE, US, DE_EN, US_EN, MULTI), set_text(DOC + "/ram:TypeCode", "71")),
    fault("wrong-BT-3-383", (CREDIT,), set_text(DOC + "/ram:TypeCode", "383")),
    fault("wrong-BT-5-EURO", THREE + (US, DE_EN), set_text(SETTLEMENT + "/ram:InvoiceCurrencyCode", "EURO")),
    fault("wrong-BT-5-lowercase", (DE, IC), set_text(SETTLEMENT + "/ram:InvoiceCurrencyCode", "eur")),
    fault("wrong-BT-5-XXX", (MULTI, O), set_text(SETTLEMENT + "/ram:InvoiceCurrencyCode", "XXX")),
    fault("wrong-BT-6-equals-BT-5", (DE, MULTI), insert(SETTLEMENT + "/ram:InvoiceCurrencyCode",
                                                 "<ram:TaxCurrencyCode>EUR</ram:TaxCurrencyCode>")),
    fault("wrong-BT-110-currency", THREE + (IC,), set_attribute(TOTALS + "/ram:TaxTotalAmount", "currencyID", "USD")),
    fault("missing-BT-110-currency", (DE, MULTI), set_attribute(TOTALS + "/ram:TaxTotalAmount", "currencyID", None)),
    fault("wrong-BT-21", (DE, MULTI, CREDIT), set_text(DOC + "/ram:IncludedNote/ram:SubjectCode", "XYZ")),
    fault("wrong-BT-24", THREE, set_text(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID", "urn:example:guideline")),
    fault("wrong-BT-24-xrechnung-2", (MULTI, CREDIT), set_text(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID",
                                                            "urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_2.3")),
    fault("wrong-BT-31-prefix", (DE, MULTI, IC), set_text(SELLER_VAT + "/ram:ID", "123456789")),
    fault("wrong-BT-31-scheme", (DE, MULTI), set_attribute(SELLER_VAT + "/ram:ID", "schemeID", "XX")),
    fault("wrong-BT-34-scheme", (DE, MULTI, O), set_attribute(SELLER + "/ram:URIUniversalCommunication/ram:URIID", "schemeID", "XX")),
    fault("wrong-BT-40-XX", THREE, set_text(SELLER_ADDRESS + "/ram:CountryID", "XX")),
    fault("wrong-BT-40-lowercase", (DE, AE), set_text(SELLER_ADDRESS + "/ram:CountryID", "de")),
    fault("wrong-BT-48-prefix", (IC, AE), set_text(BUYER + "/ram:SpecifiedTaxRegistration/ram:ID", "987654321")),
    fault("wrong-BT-49-scheme", (MULTI,), set_attribute(BUYER + "/ram:URIUniversalCommunication/ram:URIID", "schemeID", "0000")),
    fault("wrong-BT-55-DEU", THREE, set_text(BUYER_ADDRESS + "/ram:CountryID", "DEU")),
    fault("wrong-BT-55-DE", (IC,), set_text(BUYER_ADDRESS + "/ram:CountryID", "DE")),
    fault("wrong-BT-69", (AE,), set_text(TAX_REPRESENTATIVE + "/ram:PostalTradeAddress/ram:CountryID", "XX")),
    fault("wrong-BT-80", (MULTI, IC), set_text(SHIP_TO + "/ram:PostalTradeAddress/ram:CountryID", "ZZ")),
    fault("wrong-BT-81-100", THREE, set_text(MEANS + "/ram:TypeCode", "100")),
    fault("wrong-BT-81-1", (DE, AE), set_text(MEANS + "/ram:TypeCode", "1")),
    fault("wrong-BT-81-58", (MULTI, O), set_text(MEANS + "/ram:TypeCode", "58")),
    fault("wrong-BT-81-59", (DE, CREDIT), set_text(MEANS + "/ram:TypeCode", "59")),
    fault("wrong-BT-84", (DE, IC), set_text(MEANS + "/ram:PayeePartyCreditorFinancialAccount/ram:IBANID", "DE00370400440532013000")),
    fault("wrong-BT-91", (MULTI,), set_text(MEANS + "/ram:PayerPartyDebtorFinancialAccount/ram:IBANID", "DE00120300000000202051")),
    fault("wrong-BT-95", (MULTI,), set_text(ALLOWANCE + "/ram:CategoryTradeTax/ram:CategoryCode", "Q")),
    fault("wrong-BT-98", (MULTI,), set_text(ALLOWANCE + "/ram:ReasonCode", "999")),
    fault("wrong-BT-105", (MULTI, IC), set_text(CHARGE + "/ram:ReasonCode", "XYZ")),
    fault("wrong-BT-118-X", (DE, US_EN, MULTI), set_text(BREAKDOWN + "/ram:CategoryCode", "X")),
    fault("wrong-BT-118-type", (DE, MULTI), set_text(BREAKDOWN + "/ram:TypeCode", "GST")),
    fault("wrong-BT-119-Z", (MULTI,), set_text(BREAKDOWN + "[ram:CategoryCode=Z]/ram:RateApplicablePercent", "19")),
    fault("wrong-BT-119-S", (DE, CREDIT), set_text(BREAKDOWN + "/ram:RateApplicablePercent", "16")),
    fault("wrong-BT-121", (AE, IC), set_text(EXEMPT_BREAKDOWN + "/ram:ExemptionReasonCode", "VATEX-EU-XX")),
    fault("wrong-BT-121-other-category", (IC,), set_text(EXEMPT_BREAKDOWN + "/ram:ExemptionReasonCode", "VATEX-EU-AE")),
    fault("wrong-BT-130-PIECE", THREE, set_attribute(QUANTITY, "unitCode", "PIECE")),
    fault("wrong-BT-130-lowercase", (DE, AE), set_attribute(QUANTITY, "unitCode", "h87")),
    fault("wrong-BT-150", (CREDIT,), set_attribute(NET_PRICE + "/ram:BasisQuantity", "unitCode", "KGM")),
    fault("wrong-BT-151-X", THREE, set_text(LINE_TAX + "/ram:CategoryCode", "X")),
    fault("wrong-BT-151-Z", (DE, CREDIT), set_text(LINE_TAX + "/ram:CategoryCode", "Z")),
    fault("wrong-BT-151-O", (MULTI,), set_text(LINE_TAX + "/ram:CategoryCode", "O")),
    fault("wrong-BT-152-E", (MULTI,), set_text(TX + "/ram:IncludedSupplyChainTradeLineItem[4]/ram:SpecifiedLineTradeSettlement/ram:ApplicableTradeTax/ram:RateApplicablePercent", "7")),
    fault("wrong-BT-152-S", (DE, US_EN), set_text(LINE_TAX + "/ram:RateApplicablePercent", "7.00")),
    fault("wrong-BT-152-typecode", (DE, MULTI), set_text(LINE_TAX + "/ram:TypeCode", "VAX")),
    fault("wrong-BT-157-scheme", (IC,), set_attribute(ITEM + "/ram:GlobalID", "schemeID", "9999")),
    fault("wrong-BT-2-format", (DE, MULTI, O), set_attribute(ISSUE_DATE, "format", "103")),
    fault("wrong-BT-31-with-O", (O,), insert(SELLER + "/ram:URIUniversalCommunication",
                                             '<ram:SpecifiedTaxRegistration><ram:ID schemeID="VA">'
                                             "DE123456789</ram:ID></ram:SpecifiedTaxRegistration>",
                                             after=True)),
    # A wrong sum.
    fault("sum-BT-131", THREE + (AE, CREDIT), shift(LINE_TOTAL, "1.00")),
    fault("sum-BT-131-cent", (DE, MULTI), shift(LINE_TOTAL, "0.01")),
    fault("sum-BT-146", (DE, MULTI, IC, CREDIT), shift(NET_PRICE + "/ram:ChargeAmount", "1.00")),
    fault("sum-BT-148", (DE, IC), shift(LINE + "/ram:SpecifiedLineTradeAgreement/ram:GrossPriceProductTradePrice/ram:ChargeAmount", "1.00")),
    fault("sum-BT-129", (DE, CREDIT), shift(QUANTITY, "1")),
    fault("sum-BT-106", THREE + (AE, IC, CREDIT, O), shift(TOTALS + "/ram:LineTotalAmount", "1.00")),
    fault("sum-BT-107", (DE, US_EN, MULTI), shift(TOTALS + "/ram:AllowanceTotalAmount", "1.00")),
    fault("sum-BT-108", (DE, MULTI, IC), shift(TOTALS + "/ram:ChargeTotalAmount", "1.00")),
    fault("sum-BT-109", THREE + (AE, IC, CREDIT), shift(TOTALS + "/ram:TaxBasisTotalAmount", "1.00")),
    fault("sum-BT-110", THREE + (CREDIT,), shift(TOTALS + "/ram:TaxTotalAmount", "1.00")),
    fault("sum-BT-110-cent", (DE, MULTI), shift(TOTALS + "/ram:TaxTotalAmount", "0.01")),
    fault("sum-BT-110-zero", (AE, IC, O), shift(TOTALS + "/ram:TaxTotalAmount", "0.50")),
    fault("sum-BT-112", THREE + (US, DE_EN, AE, O), shift(TOTALS + "/ram:GrandTotalAmount", "1.00")),
    fault("sum-BT-113", (DE, MULTI, O), shift(TOTALS + "/ram:TotalPrepaidAmount", "1.00")),
    fault("sum-BT-115", THREE + (IC, CREDIT, O), shift(TOTALS + "/ram:DuePayableAmount", "1.00")),
    fault("sum-BT-115-negative", (DE,), shift(TOTALS + "/ram:TotalPrepaidAmount", "500.00"),
          shift(TOTALS + "/ram:DuePayableAmount", "-500.00")),
    fault("sum-BT-116", (DE, US_EN, MULTI, CREDIT), shift(BREAKDOWN + "/ram:BasisAmount", "1.00")),
    fault("sum-BT-116-Z", (MULTI,), shift(BREAKDOWN + "[ram:CategoryCode=Z]/ram:BasisAmount", "1.00")),
    fault("sum-BT-116-E", (MULTI,), shift(BREAKDOWN + "[ram:CategoryCode=E]/ram:BasisAmount", "1.00")),
    fault("sum-BT-116-AE", (AE,), shift(BREAKDOWN + "/ram:BasisAmount", "1.00")),
    fault("sum-BT-116-K", (IC,), shift(BREAKDOWN + "/ram:BasisAmount", "1.00")),
    fault("sum-BT-116-O", (O,), shift(BREAKDOWN + "/ram:BasisAmount", "1.00")),
    fault("sum-BT-117", (DE, US_EN, MULTI, CREDIT), shift(BREAKDOWN + "/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-117-cent", (DE, CREDIT), shift(BREAKDOWN + "/ram:CalculatedAmount", "0.01")),
    fault("sum-BT-117-Z", (MULTI,), shift(BREAKDOWN + "[ram:CategoryCode=Z]/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-117-E", (MULTI,), shift(BREAKDOWN + "[ram:CategoryCode=E]/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-117-AE", (AE,), shift(BREAKDOWN + "/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-117-K", (IC,), shift(BREAKDOWN + "/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-117-O", (O,), shift(BREAKDOWN + "/ram:CalculatedAmount", "1.00")),
    fault("sum-BT-92", (MULTI,), shift(ALLOWANCE + "/ram:ActualAmount", "1.00")),
    fault("sum-BT-94", (MULTI,), shift(ALLOWANCE + "/ram:CalculationPercent", "1.00")),
    fault("sum-BT-99", (MULTI, IC), shift(CHARGE + "/ram:ActualAmount", "1.00")),
    fault("sum-BT-136", (MULTI,), shift(LINE_ALLOWANCE + "/ram:ActualAmount", "1.00")),
    fault("sum-BT-141", (MULTI,), shift(LINE_CHARGE + "/ram:ActualAmount", "1.00")),
    fault("decimals-BT-112", (DE, MULTI, IC), with_decimals(TOTALS + "/ram:GrandTotalAmount", 3)),
    fault("decimals-BT-131", (DE, MULTI), with_decimals(LINE_TOTAL, 3)),
    fault("decimals-BT-117", (DE, CREDIT), with_decimals(BREAKDOWN + "/ram:CalculatedAmount", 4)),
    fault("decimals-BT-106", (DE, AE), with_decimals(TOTALS + "/ram:LineTotalAmount", 3)),
    fault("decimals-BT-92", (MULTI,), with_decimals(ALLOWANCE + "/ram:ActualAmount", 3)),
    # A wrong date.
    fault("date-BT-2-iso", THREE + (US, DE_EN), set_date(ISSUE_DATE, lambda y, m, d: f"{y}-{m}-{d}")),
    fault("date-BT-2-dotted", (DE, AE), set_date(ISSUE_DATE, lambda y, m, d: f"{d}.{m}.{y}")),
    fault("date-BT-2-impossible", THREE + (O,), set_date(ISSUE_DATE, lambda y, m, d: f"{y}0230")),
    fault("date-BT-2-month-13", (DE, CREDIT), set_date(ISSUE_DATE, lambda y, m, d: f"{y}13{d}")),
    fault("date-BT-2-short", (DE, MULTI), set_date(ISSUE_DATE, lambda y, m, d: f"{y}{m}")),
    fault("date-BT-9-iso", (DE, MULTI, AE), set_date(DUE_DATE, lambda y, m, d: f"{y}-{m}-{d}")),
    fault("date-BT-9-impossible", (DE, IC), set_date(DUE_DATE, lambda y, m, d: f"{y}{m}32")),
    fault("date-BT-9-before-BT-2", (DE, MULTI), set_date(DUE_DATE, lambda y, m, d: "20240101")),
    fault("date-BT-72-impossible", (DE_EN, MULTI, IC), set_date(DELIVERY_DATE, lambda y, m, d: f"{y}0431")),
    fault("date-BT-72-iso", (DE, CREDIT), set_date(DELIVERY_DATE, lambda y, m, d: f"{y}-{m}-{d}")),
    fault("date-BG-14-reversed", (AE,), exchange_texts(PERIOD + "/ram:StartDateTime/udt:DateTimeString",
                                                       PERIOD + "/ram:EndDateTime/udt:DateTimeString")),
    fault("date-BG-26-reversed", (AE,), exchange_texts(LINE_PERIOD + "/ram:StartDateTime/udt:DateTimeString",
                                                       LINE_PERIOD + "/ram:EndDateTime/udt:DateTimeString")),
    fault("date-BT-134-iso", (AE,), set_date(LINE_PERIOD + "/ram:StartDateTime/udt:DateTimeString",
                                             lambda y, m, d: f"{y}-{m}-{d}")),
    fault("date-BT-26-iso", (CREDIT,), set_date(PRECEDING + "/ram:FormattedIssueDateTime/qdt:DateTimeString",
                                                lambda y, m, d: f"{y}-{m}-{d}")),
    fault("date-BT-2-format-610", (DE, MULTI), set_attribute(ISSUE_DATE, "format", "610"),
          set_date(ISSUE_DATE, lambda y, m, d: f"{y}{m}")),
    fault("date-BT-2-no-format", (DE, IC), set_attribute(ISSUE_DATE, "format", None)),
    # Elements out of order: faults of the schema.
    fault("order-BT-1-BT-3", TWO, swap(DOC + "/ram:ID")),
    fault("order-BT-3-BT-2", (DE, CREDIT), swap(DOC + "/ram:TypeCode")),
    fault("order-context-document", TWO, swap(CTX)),
    fault("order-BT-23-BT-24", (DE, MULTI), swap(CTX + "/ram:BusinessProcessSpecifiedDocumentContextParameter")),
    fault("order-seller-buyer", THREE + (DE_EN,), swap(SELLER)),
    fault("order-BT-10-seller", (DE, MULTI), swap(AGREEMENT + "/ram:BuyerReference")),
    fault("order-BT-38-BT-35", (DE, AE), swap(SELLER_ADDRESS + "/ram:PostcodeCode")),
    fault("order-BT-37-BT-40", (DE, MULTI), swap(SELLER_ADDRESS + "/ram:CityName")),
    fault("order-agreement-delivery", TWO, swap(AGREEMENT)),
    fault("order-delivery-settlement", (DE, AE), swap(DELIVERY)),
    fault("order-line-agreement", (DE, IC), swap(TX + "/ram:IncludedSupplyChainTradeLineItem[-1]")),
    fault("order-BT-126-item", (DE, US_EN), swap(LINE + "/ram:AssociatedDocumentLineDocument")),
    fault("order-item-price", (DE, O), swap(ITEM)),
    fault("order-BT-131-tax", (DE,), swap(LINE_TAX)),
    fault("order-BT-117-BT-118", (DE, MULTI), swap(BREAKDOWN + "/ram:CalculatedAmount")),
    fault("order-BT-5-BG-16", (DE, AE), swap(SETTLEMENT + "/ram:InvoiceCurrencyCode")),
    fault("order-BG-16-BG-23", (DE, MULTI), swap(MEANS)),
    fault("order-BT-106-BT-108", (DE, MULTI), swap(TOTALS + "/ram:LineTotalAmount")),
    fault("order-BT-110-BT-112", (DE, CREDIT), swap(TOTALS + "/ram:TaxTotalAmount")),
    fault("order-BT-92-BT-97", (MULTI,), swap(ALLOWANCE + "/ram:ActualAmount")),
    fault("order-BT-89-BT-9", (MULTI,), swap(TERMS + "/ram:DueDateDateTime")),
    fault("order-BG-14-BG-23", (AE,), swap(BREAKDOWN)),
    fault("order-BT-87-cardholder", (O,), swap(CARD + "/ram:ID")),
    fault("order-tax-representative-buyer", (AE,), swap(BUYER)),
    fault("unknown-element", (DE, MULTI), insert(DOC + "/ram:TypeCode",
                                                 "<ram:Remark>Bitte beachten</ram:Remark>")),
    fault("misspelled-BT-10", (DE,), rename(AGREEMENT + "/ram:BuyerReference", "ram:BuyersReference")),
    # Elements twice.
    fault("twice-BT-1", TWO, duplicate(DOC + "/ram:ID")),
    fault("twice-BT-2", TWO, duplicate(DOC + "/ram:IssueDateTime")),
    fault("twice-BT-3", (DE, CREDIT), duplicate(DOC + "/ram:TypeCode")),
    fault("twice-BT-5", TWO + (AE,), duplicate(SETTLEMENT + "/ram:InvoiceCurrencyCode")),
    fault("twice-BT-10", (DE, MULTI), duplicate(AGREEMENT + "/ram:BuyerReference")),
    fault("twice-BT-22", (DE, US_EN, MULTI, AE), duplicate(DOC + "/ram:IncludedNote")),
    fault("twice-BT-23", (DE, MULTI), duplicate(CTX + "/ram:BusinessProcessSpecifiedDocumentContextParameter")),
    fault("twice-BT-24", (DE, MULTI, IC), duplicate(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter")),
    fault("twice-BT-24-ID", (DE, MULTI), duplicate(CTX + "/ram:GuidelineSpecifiedDocumentContextParameter/ram:ID")),
    fault("twice-seller", TWO, duplicate(SELLER)),
    fault("twice-buyer", TWO + (IC,), duplicate(BUYER)),
    fault("twice-BT-27", (DE, MULTI, O), duplicate(SELLER + "/ram:Name")),
    fault("twice-BT-31", (DE, MULTI, IC), duplicate(SELLER_VAT)),
    fault("twice-BT-34", (DE, O), duplicate(SELLER + "/ram:URIUniversalCommunication")),
    fault("twice-BG-6", (DE, MULTI), duplicate(SELLER_CONTACT)),
    fault("twice-BT-40", (DE, MULTI), duplicate(SELLER_ADDRESS + "/ram:CountryID")),
    fault("twice-BT-44", (DE, CREDIT), duplicate(BUYER + "/ram:Name")),
    fault("twice-BT-48", (IC, AE), duplicate(BUYER + "/ram:SpecifiedTaxRegistration")),
    fault("twice-payee", (MULTI,), duplicate(SETTLEMENT + "/ram:PayeeTradeParty")),
    fault("twice-tax-representative", (AE,), duplicate(TAX_REPRESENTATIVE)),
    fault("twice-BG-13", (MULTI, IC), duplicate(SHIP_TO)),
    fault("twice-BT-72", (DE, MULTI), duplicate(DELIVERY + "/ram:ActualDeliverySupplyChainEvent")),
    fault("twice-BG-16", (DE, MULTI, O), duplicate(MEANS)),
    fault("twice-BT-84", (DE, IC), duplicate(MEANS + "/ram:PayeePartyCreditorFinancialAccount/ram:IBANID")),
    fault("twice-BT-89", (MULTI,), duplicate(TERMS + "/ram:DirectDebitMandateID")),
    fault("twice-BT-90", (MULTI,), duplicate(SETTLEMENT + "/ram:CreditorReferenceID")),
    fault("twice-BG-20", (MULTI,), duplicate(ALLOWANCE)),
    fault("twice-BG-21", (IC,), duplicate(CHARGE)),
    fault("twice-BG-23", (DE, MULTI, AE), duplicate(BREAKDOWN)),
    fault("twice-BT-116", (DE, MULTI), duplicate(BREAKDOWN + "/ram:BasisAmount")),
    fault("twice-BT-117", (DE, CREDIT), duplicate(BREAKDOWN + "/ram:CalculatedAmount")),
    fault("twice-BG-20-payment-terms", (DE, CREDIT), duplicate(TERMS)),
    fault("twice-BT-9", (DE, IC), duplicate(TERMS + "/ram:DueDateDateTime")),
    fault("twice-BT-106", THREE, duplicate(TOTALS + "/ram:LineTotalAmount")),
    fault("twice-BT-109", (DE, MULTI), duplicate(TOTALS + "/ram:TaxBasisTotalAmount")),
    fault("twice-BT-110", THREE + (AE,), duplicate(TOTALS + "/ram:TaxTotalAmount")),
    fault("twice-BT-112", THREE + (US, CREDIT), duplicate(TOTALS + "/ram:GrandTotalAmount")),
    fault("twice-BT-115", (DE, MULTI, O), duplicate(TOTALS + "/ram:DuePayableAmount")),
    fault("twice-BG-22", (DE, MULTI), duplicate(TOTALS)),
    fault("twice-BG-25", (DE, CREDIT), duplicate(LINE)),
    fault("twice-BT-126", (DE, MULTI), duplicate(LINE + "/ram:AssociatedDocumentLineDocument/ram:LineID")),
    fault("twice-BT-129", (DE, MULTI), duplicate(QUANTITY)),
    fault("twice-BT-131", (DE, MULTI, AE), duplicate(LINE_TOTAL)),
    fault("twice-BT-146", (DE, IC), duplicate(NET_PRICE + "/ram:ChargeAmount")),
    fault("twice-BT-151", (DE, MULTI), duplicate(LINE_TAX + "/ram:CategoryCode")),
    fault("twice-BG-30", (DE, CREDIT), duplicate(LINE_TAX)),
    fault("twice-BT-153", (DE, MULTI), duplicate(ITEM + "/ram:Name")),
    fault("twice-BG-27", (MULTI,), duplicate(LINE_ALLOWANCE)),
]


# --- writing -----------------------------------------------------------------------------


def read_base(path):
    if path.is_symlink() or not path.is_file() or path.stat().st_size > MAX_BYTES:
        raise Refused(f"{path}: not a regular file of at most {MAX_BYTES} bytes")
    data = path.read_bytes()
    text = data.decode("utf-8")
    parse(text)
    return text


def bases():
    """{name: text} of every base, their names distinct."""
    found = {}
    for folder in (OWN_BASES, HAND_BASES):
        for path in sorted(folder.glob("*.xml")):
            if path.stem in found:
                raise Refused(f"two bases are named {path.stem}")
            found[path.stem] = read_base(path)
    return found


def variants(texts):
    """{file name: text} of every variant, in the order of FAULTS. Refuses with every fault
    that cannot be made, one a line."""
    made, problems = {}, []
    seen = {text: name for name, text in texts.items()}
    for name, on, edits in FAULTS:
        if not re.fullmatch(r"[A-Za-z0-9-]+", name):
            problems.append(f"the fault name {name} holds more than letters, digits and '-'")
        for base in on:
            if base not in texts:
                problems.append(f"{name}: no base {base}")
                continue
            text = texts[base]
            try:
                for edit in edits:
                    changed = edit(text)
                    if changed == text:
                        raise Refused("an edit changes nothing")
                    text = changed
                ET.fromstring(text.encode("utf-8"))
            except (Refused, ET.ParseError) as error:
                problems.append(f"{name} on {base}: {error}")
                continue
            file = f"{base}.{name}.xml"
            if file in made or text in seen:
                problems.append(f"{file} is made twice or equals {seen.get(text, file)}")
            seen[text] = file
            made[file] = text
    if problems:
        raise Refused("\n".join(problems))
    return made


def write(folder, made):
    if folder.is_symlink():
        raise Refused(f"{folder} is a symbolic link")
    folder.mkdir(parents=True, exist_ok=True)
    for stale in sorted(folder.glob("*.xml")):
        if stale.name not in made:
            stale.unlink()
    for file, text in made.items():
        target = folder / file
        if target.is_file() and not target.is_symlink() and target.read_bytes() == text.encode():
            continue
        write_replacing(target, text)


def main(arguments):
    if len(arguments) > 1 or (arguments and arguments[0].startswith("-")):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    folder = Path(arguments[0]) if arguments else DEFAULT_OUTPUT
    try:
        made = variants(bases())
        write(folder, made)
    except (Refused, OSError, UnicodeDecodeError) as error:
        print(f"variants.py: {error}", file=sys.stderr)
        return 1
    print(f"{len(made)} variants in {folder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
