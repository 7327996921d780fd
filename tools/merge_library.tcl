# merge_library.tcl --
#
#	Writes a file of the script library with the text of each file it
#	sources in place of the source line, recursively, so that the library
#	loads from few files: every file Tcl sources costs a path normalization
#	and an open, read and close. Files named after the output stay sourced
#	(each is merged on its own), which bounds the script Tcl compiles at once.
#	Comment and blank lines between top-level commands are left out: Tcl
#	reads, converts and counts the lines of every byte it sources, and they
#	are a quarter of the library. Procedure bodies keep every line.
#	    tclsh9.0 tools/merge_library.tcl LIBRARY_DIR FILE OUTPUT ?KEEP ...?

set keep [lassign $argv libraryDir startFile output]

# The lines of one file with its source lines replaced; a line of the form
# "source [file join $::zq::library ?zqs? NAME.tcl]", alone on its line
# (maybe indented), names a file of the library.
proc merged {path} {
    set f [open $path]
    set lines [split [read $f] \n]
    close $f
    set out {}
    foreach line $lines {
	if {[regexp {^(\s*)source \[file join \$::zq::library((?: zqs)?) ([A-Za-z0-9_]+\.tcl)\]\s*$} \
		$line -> indent sub name] && $name ni $::keep} {
	    set file [file join $::libraryDir {*}[string trim $sub] $name]
	    lappend out "$indent# [string trim $sub/$name /]"
	    lappend out {*}[merged $file]
	} else {
	    lappend out $line
	}
    }
    return $out
}

# Whether a line ends in an odd number of backslashes: it goes on to the next.
proc continues {line} {
    regexp {(^|[^\\])(\\\\)*\\$} $line
}

# The lines without the comment and blank lines that stand between top-level
# commands. A comment line that goes on to the next line is kept whole.
proc withoutTopLevelComments {lines} {
    set out {}
    set command {}
    set comment 0
    foreach line $lines {
	if {$comment} {
	    lappend out $line
	    set comment [continues $line]
	    continue
	}
	if {$command eq ""} {
	    set word [string trimleft $line]
	    if {$word eq ""} {
		continue
	    }
	    if {[string index $word 0] eq "#"} {
		if {[continues $line]} {
		    lappend out $line
		    set comment 1
		}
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

set text [join [withoutTopLevelComments [merged [file join $libraryDir $startFile]]] \n]
set temp $output.new
set f [open $temp w]
puts -nonewline $f $text
close $f
file rename -force $temp $output
