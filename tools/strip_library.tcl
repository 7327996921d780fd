# strip_library.tcl --
#
#	Writes files of the script library into the build's script folder with
#	every comment line between top-level commands made blank: Tcl reads,
#	converts and parses every byte it sources, and those comments are a
#	quarter of the library. The lines stay where they are, so the file and
#	line that `info frame` gives for a library procedure are those of its
#	source file; procedure bodies keep every character.
#	    tclsh9.0 tools/strip_library.tcl LIBRARY_DIR OUTPUT_DIR FILE ...
#	Each FILE is a path under LIBRARY_DIR; it is written to the same path
#	under OUTPUT_DIR.

set files [lassign $argv libraryDir outputDir]

# Whether a line ends in an odd number of backslashes: it goes on to the next.
proc continues {line} {
    regexp {(^|[^\\])(\\\\)*\\$} $line
}

# The lines with the comment and blank lines that stand between top-level
# commands made empty. A comment line that goes on to the next line takes
# that line with it.
proc withoutTopLevelComments {lines} {
    set out {}
    set command {}
    set comment 0
    foreach line $lines {
	if {$comment} {
	    lappend out {}
	    set comment [continues $line]
	    continue
	}
	if {$command eq ""} {
	    set word [string trimleft $line]
	    if {$word eq "" || [string index $word 0] eq "#"} {
		lappend out {}
		set comment [expr {$word ne "" && [continues $line]}]
		continue
	    }
	}
	lappend out $line
	append command $line \n
	if {[info complete $command] && ![continues $line]} {
	    set command {}
	}
    }
    return $out
}

# The path of FILE relative to the library folder.
proc relative {file} {
    set parts [file split [file normalize $file]]
    set base [file split [file normalize $::libraryDir]]
    if {[lrange $parts 0 [llength $base]-1] ne $base} {
	error "$file is not in $::libraryDir"
    }
    return [file join {*}[lrange $parts [llength $base] end]]
}

foreach file $files {
    set f [open $file]
    set lines [split [read $f] \n]
    close $f
    set output [file join $outputDir [relative $file]]
    file mkdir [file dirname $output]
    set temp $output.new
    set f [open $temp w]
    puts -nonewline $f [join [withoutTopLevelComments $lines] \n]
    close $f
    file rename -force $temp $output
}
