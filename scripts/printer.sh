#!/usr/bin/env bash
# Makes sure the maker's PDF printer is there: a CUPS scheduler runs (it is
# started when none answers) and has the queue PRVX, "Pravex Printer", on the
# cups-pdf backend. Says in one line where its PDFs go.
#
# The scheduler is the one CUPS_SERVER names, else the local one. sudo is used
# for starting the scheduler and creating the queue when not root.
set -euo pipefail

queue=PRVX
description="Pravex Printer"
driver=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
cups_pdf_conf=/etc/cups/cups-pdf.conf

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo --preserve-env=CUPS_SERVER"
fi

scheduler_answers() {
  LC_ALL=C lpstat -r 2>/dev/null | grep -qx "scheduler is running"
}

if ! scheduler_answers; then
  if [ -n "${CUPS_SERVER:-}" ]; then
    echo "The CUPS scheduler at $CUPS_SERVER does not answer." >&2
    exit 1
  fi
  if [ -d /run/systemd/system ]; then
    $sudo systemctl start cups
  elif [ -x /etc/init.d/cups ]; then
    $sudo /etc/init.d/cups start >/dev/null
  else
    $sudo /usr/sbin/cupsd
  fi
  for _ in $(seq 50); do
    scheduler_answers && break
    sleep 0.2
  done
  if ! scheduler_answers; then
    echo "The CUPS scheduler did not start." >&2
    exit 1
  fi
fi

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  # Without pdftocairo as the renderer the text of the PDFs cannot be read.
  $sudo lpadmin -p "$queue" -D "$description" -v cups-pdf:/ -P "$driver" \
    -o pdftops-renderer-default=pdftocairo -E 2> >(grep -v "deprecated" >&2)
fi

# cups-pdf's output folder: its setting "Out", with ${HOME} and ${USER} of the
# user who prints; cups-pdf's own default when the setting is missing.
out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\{1,\}//p' "$cups_pdf_conf" 2>/dev/null | tail -n 1)
out=${out:-/var/spool/cups-pdf/\$\{USER\}}
out=${out//\$\{HOME\}/$HOME}
out=${out//\$\{USER\}/$(id -un)}
echo "Pravex Printer ($queue): PDFs go to $out, named after the document's title."
