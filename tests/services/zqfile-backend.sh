#!/bin/sh
# A CUPS backend for the tests: writes each job's data to the directory of
# its device URI (zqfile:DIR) as PRINTER-JOBID, or to /dev/null.
if [ $# -eq 0 ]; then
    echo 'direct zqfile "Unknown" "Zq test file backend"'
    exit 0
fi
dir=${DEVICE_URI#zqfile:}
out=/dev/null
[ "$dir" = /dev/null ] || out="$dir/$PRINTER-$1"
if [ $# -ge 6 ]; then
    cat "$6" > "$out"
else
    cat > "$out"
fi
