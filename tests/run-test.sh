#!/bin/sh
# Runs one test file with nelm on a display of its own, so test files that
# change what the server holds (root properties, selections, focus) never
# meet when ctest runs them in parallel.
#   run-test.sh NELM FILE.test [tcltest options: -match PATTERN ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
nelm=$1
shift
exec "$here/with-display.sh" "$nelm" "$here/driver.tcl" "$@"
