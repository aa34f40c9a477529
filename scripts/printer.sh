#!/usr/bin/env bash
# Makes sure the maker's PDF printer is there: a CUPS scheduler runs (it is
# started when none answers) and has the queue PRVX, "Pravex Printer", on the
# cups-pdf backend. Where its PDFs go is the attach tool's answer
# (quillmark-attach --show-pdf-folder), which run.sh announces.
#
# The scheduler is the one CUPS_SERVER names, else the local one. sudo is used
# for starting the scheduler and creating the queue when not root.
set -euo pipefail

queue=PRVX
description="Pravex Printer"
driver=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd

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
