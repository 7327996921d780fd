# console.tcl --
#
#	The console interpreter's half of the console: a text window with a
#	command line in the console interpreter's main window, and the
#	procedures the console channels and the application call. Output of
#	the application's standard channels arrives in zq::ConsoleOutput and is
#	shown above the command line, standard error in red; a complete command
#	typed after the prompt runs in the application through its history, and
#	its result is shown below it. Up and Down walk the history.
#
#	Marks of the text: "output", where the next output goes (the start of
#	the prompt line, right gravity so that it moves past what is inserted
#	there), and "promptEnd", the end of the prompt and the start of the
#	command line (left gravity, so typing at the prompt moves it not).

namespace eval ::zq::console {
    # The history event shown on the command line while walking with
    # Up and Down; empty when the line is the user's own.
    variable historyEvent {}
    # The user's own line, kept while walking the history.
    variable savedLine {}
    # The text of the prompt.
    variable prompt "% "
}

# zq::console::Create --
#
#	Builds the console window in the console interpreter's main window.

proc ::zq::console::Create {} {
    wm title . Console
    wm protocol . WM_DELETE_WINDOW {wm withdraw .}
    text .console -wrap char -width 80 -height 24 -font ZqFixedFont \
	-yscrollcommand {.sb set} -undo 0 -highlightthickness 0
    scrollbar .sb -command {.console yview}
    pack .sb -side right -fill y
    pack .console -side left -fill both -expand 1
    .console tag configure stderr -foreground #b00000
    .console tag configure result -foreground #00007f
    .console tag configure prompt -foreground #555555
    bindtags .console [list .console ZqConsole Text . all]
    Bindings
    Prompt
    focus .console
}

# zq::console::Bindings --
#
#	The console's own class bindings, run before the Text bindings: they
#	keep the cursor and edits on the command line and handle Return and
#	the history keys.

proc ::zq::console::Bindings {} {
    bind ZqConsole <Return> {::zq::console::Return %W; break}
    bind ZqConsole <KP_Enter> {::zq::console::Return %W; break}
    bind ZqConsole <Up> {::zq::console::History %W -1; break}
    bind ZqConsole <Down> {::zq::console::History %W 1; break}
    bind ZqConsole <Home> {%W mark set insert promptEnd; %W see insert; break}
    bind ZqConsole <BackSpace> {
	if {[%W tag nextrange sel promptEnd] eq "" &&
		[%W compare insert <= promptEnd]} {
	    break
	}
	::zq::console::ClipSelection %W
    }
    bind ZqConsole <Delete> {
	if {[%W compare insert < promptEnd]} break
	::zq::console::ClipSelection %W
    }
    bind ZqConsole <KeyPress> {::zq::console::KeyPress %W %A}
    bind ZqConsole <<Paste>> {::zq::console::ToCommandLine %W}
    bind ZqConsole <<Cut>> {::zq::console::ClipSelection %W}
}

# zq::console::KeyPress --
#
#	A key that types a character types it on the command line; keys that
#	only move or copy go on to the Text bindings untouched.

proc ::zq::console::KeyPress {w char} {
    if {[string is print -strict $char]} {
	ToCommandLine $w
    }
}

# zq::console::ToCommandLine --
#
#	Before a key inserts text: a cursor above the command line goes to its
#	end, and a selection reaching above the prompt is cut to the command
#	line, so the history and output above stay as they are.

proc ::zq::console::ToCommandLine {w} {
    ClipSelection $w
    if {[$w compare insert < promptEnd]} {
	$w mark set insert end
    }
}

proc ::zq::console::ClipSelection {w} {
    set range [$w tag ranges sel]
    if {$range ne "" && [$w compare [lindex $range 0] < promptEnd]} {
	$w tag remove sel 1.0 promptEnd
    }
}

# zq::console::Prompt --
#
#	Writes the prompt on a new line at the end and puts the output mark
#	before it.

proc ::zq::console::Prompt {} {
    variable prompt
    set w .console
    set start [$w index {end - 1c}]
    if {[$w compare $start != "$start linestart"]} {
	$w insert end \n
	set start [$w index {end - 1c}]
    }
    $w insert end $prompt prompt
    $w mark set output $start
    $w mark gravity output right
    $w mark set promptEnd {end - 1c}
    $w mark gravity promptEnd left
    $w mark set insert end
    $w see insert
}

# zq::console::Return --
#
#	Runs the command line when it holds a complete command; otherwise
#	starts a new line of it.

proc ::zq::console::Return {w} {
    variable historyEvent
    set line [$w get promptEnd {end - 1c}]
    $w mark set insert end
    $w insert end \n
    if {![info complete $line]} {
	$w see insert
	return
    }
    set historyEvent {}
    $w mark set output end
    $w mark gravity output right
    ::zq::ConsoleInvoke $line
    Prompt
}

# zq::console::History --
#
#	Replaces the command line by the previous (-1) or next (1) history
#	event of the application; past the newest, the user's own line returns.

proc ::zq::console::History {w step} {
    variable historyEvent
    variable savedLine
    set next [consoleinterp eval {history nextid}]
    if {$historyEvent eq ""} {
	if {$step > 0} return
	set savedLine [$w get promptEnd {end - 1c}]
	set historyEvent $next
    }
    set event [expr {$historyEvent + $step}]
    if {$event < 1 || $event > $next} return
    if {$event == $next} {
	set text $savedLine
	set historyEvent {}
    } elseif {[catch {consoleinterp eval [list history event $event]} text]} {
	return
    } else {
	set historyEvent $event
    }
    $w delete promptEnd {end - 1c}
    $w insert promptEnd $text
    $w mark set insert end
    $w see insert
}

# zq::console::Show --
#
#	Inserts text above the command line, with a tag naming its kind.

proc ::zq::console::Show {text tag} {
    set w .console
    if {![winfo exists $w]} return
    $w insert output $text $tag
    $w see insert
}

# zq::ConsoleOutput --
#
#	Called by the console channels with the channel's name (stdout or
#	stderr) and the text written to it.

proc ::zq::ConsoleOutput {channel text} {
    ::zq::console::Show $text $channel
    return
}

# zq::ConsoleInvoke --
#
#	Evaluates a command line in the application through its history and
#	shows its result below it.

proc ::zq::ConsoleInvoke {line} {
    set result [consoleinterp record $line]
    if {$result ne ""} {
	::zq::console::Show $result\n result
    }
    return $result
}

# zq::ConsoleExit --
#
#	Called when the application's main window is destroyed: the console
#	has nothing left to show, so the process ends.

proc ::zq::ConsoleExit {} {
    exit
}

::zq::console::Create
