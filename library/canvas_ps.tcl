# canvas_ps.tcl --
#
#	The PostScript prolog of the canvas's "postscript" subcommand and the
#	table of glyph names its text output uses for characters beyond ASCII.

namespace eval ::zq {}

# ::zq::ensure_psenc_is_loaded --
#
#	Fills ::zq::psglyphs (Unicode code as four upper-case hexadecimal
#	digits -> PostScript glyph name) on first use. Text output writes
#	characters found here as glyph names, which DrawText shows with
#	glyphshow; characters not found are left out.

proc ::zq::ensure_psenc_is_loaded {} {
    variable psglyphs
    if {[info exists psglyphs(00E9)]} {
	return
    }
    set names {
	space exclamdown cent sterling currency yen brokenbar section
	dieresis copyright ordfeminine guillemotleft logicalnot hyphen
	registered macron degree plusminus twosuperior threesuperior acute
	mu paragraph periodcentered cedilla onesuperior ordmasculine
	guillemotright onequarter onehalf threequarters questiondown
	Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla
	Egrave Eacute Ecircumflex Edieresis Igrave Iacute Icircumflex
	Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis
	multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn
	germandbls agrave aacute acircumflex atilde adieresis aring ae
	ccedilla egrave eacute ecircumflex edieresis igrave iacute
	icircumflex idieresis eth ntilde ograve oacute ocircumflex otilde
	odieresis divide oslash ugrave uacute ucircumflex udieresis yacute
	thorn ydieresis
    }
    set code 0xA0
    foreach name $names {
	set psglyphs([format %04X $code]) $name
	incr code
    }
    array set psglyphs {
	0131 dotlessi 0152 OE 0153 oe 0160 Scaron 0161 scaron
	0178 Ydieresis 017D Zcaron 017E zcaron 0192 florin
	02C6 circumflex 02C7 caron 02D8 breve 02D9 dotaccent 02DA ring
	02DB ogonek 02DC tilde 02DD hungarumlaut
	2013 endash 2014 emdash 2018 quoteleft 2019 quoteright
	201A quotesinglbase 201C quotedblleft 201D quotedblright
	201E quotedblbase 2020 dagger 2021 daggerdbl 2022 bullet
	2026 ellipsis 2030 perthousand 2039 guilsinglleft
	203A guilsinglright 2044 fraction 20AC Euro 2122 trademark
	2212 minus FB01 fi FB02 fl
    }
}

# The prolog. It opens a dictionary that stays open for the whole document
# (the trailer's "end" closes it); the setup defines the colour level CL in
# it: 0 monochrome, 1 gray, 2 colour.

set ::zq::ps_preamble {%%BeginProlog
% Procedures of the Zq canvas PostScript output.
60 dict begin

% AdjustColor: follows setrgbcolor; reduces the colour to the level CL.
/AdjustColor {
    CL 2 lt {
	currentgray
	CL 0 eq { 0.5 lt { 0 } { 1 } ifelse } if
	setgray
    } if
} bind def

% ZqISOEncoding: ISO Latin-1 with straight quotes at 39 and 96.
/ZqISOEncoding ISOLatin1Encoding 256 array copy def
ZqISOEncoding 39 /quotesingle put
ZqISOEncoding 96 /grave put

% font ISOEncode font: the font re-encoded with ZqISOEncoding.
/ISOEncode {
    dup length dict begin
	{ 1 index /FID ne { def } { pop pop } ifelse } forall
	/Encoding ZqISOEncoding def
	currentdict
    end
    /ZqISOFont exch definefont
} bind def

% x y w h ZqRect: appends a closed rectangle to the current path.
/ZqRect {
    4 2 roll moveto
    1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath
} bind def

% width height hexstring StippleFill: paints the current clip region with
% the stipple in the current colour; the rows of the string run from the
% bottom to the top, set bits are painted.
/StippleFill {
    /ZqStipData exch def
    /ZqStipH exch def
    /ZqStipW exch def
    gsave
    clippath pathbbox
    /ZqTop exch def /ZqRight exch def
    ZqStipH div floor ZqStipH mul /ZqBottom exch def
    ZqStipW div floor ZqStipW mul /ZqLeft exch def
    newpath
    ZqBottom ZqStipH ZqTop {
	/ZqTileY exch def
	ZqLeft ZqStipW ZqRight {
	    gsave
	    ZqTileY translate
	    ZqStipW ZqStipH true [1 0 0 1 0 0] { ZqStipData } imagemask
	    grestore
	} for
    } for
    grestore
} bind def

% StrokeClip: makes the outline the current path's stroke would paint the
% clip region (a StippleFill follows).
/StrokeClip {
    strokepath clip
} bind def

% ZqShowPiece: shows one piece of a text line: a string, or a glyph name.
/ZqShowPiece {
    dup type /stringtype eq { show } { glyphshow } ifelse
} bind def

% ZqPathPiece: adds the outline of a string piece to the current path; a
% glyph name is shown as it is.
/ZqPathPiece {
    dup type /stringtype eq { true charpath } { glyphshow } ifelse
} bind def

% line ZqLineWidth width: the advance of a line (an array of pieces).
/ZqLineWidth {
    gsave nulldevice
    0 0 moveto { ZqShowPiece } forall currentpoint pop
    grestore
} bind def

% angle x y [lines] linespace xfraction yfraction justify stippled DrawText:
% draws the lines at the anchor point (x, y) turned by the angle; the
% fractions place the text's box relative to the anchor (x: 0 left edge,
% -1 right edge; y: 0 top edge, 1 bottom edge), justify places each line
% inside the box (0 left, 0.5 centre, 1 right). Stippled text paints its
% outline with StippleText.
/DrawText {
    /ZqStippled exch def
    /ZqJustify exch def
    /ZqYFrac exch def
    /ZqXFrac exch def
    /ZqLineSpace exch def
    /ZqLines exch def
    /ZqY exch def
    /ZqX exch def
    /ZqAngle exch def
    /ZqMaxWidth 0 def
    ZqLines {
	ZqLineWidth dup ZqMaxWidth gt { /ZqMaxWidth exch def } { pop } ifelse
    } forall
    % The descent: the font's lowest point, at most half a line.
    currentfont /FontBBox get 1 get
    0 exch currentfont /FontMatrix get dtransform exch pop neg
    dup ZqLineSpace 2 div gt { pop ZqLineSpace 2 div } if
    dup 0 lt { pop 0 } if
    /ZqDescent exch def
    gsave
    ZqX ZqY translate
    ZqAngle rotate
    /ZqLeft ZqMaxWidth ZqXFrac mul def
    /ZqBase ZqLines length ZqLineSpace mul ZqYFrac mul def
    ZqLines {
	/ZqLine exch def
	/ZqBase ZqBase ZqLineSpace sub def
	ZqLeft ZqMaxWidth ZqLine ZqLineWidth sub ZqJustify mul add
	ZqBase ZqDescent add moveto
	ZqStippled {
	    ZqLine { ZqPathPiece } forall
	} {
	    ZqLine { ZqShowPiece } forall
	} ifelse
    } forall
    ZqStippled {
	clip StippleText
    } if
    grestore
} bind def

% ZqPhotoBegin: takes the image dictionary of a photo apart.
/ZqPhotoBegin {
    /ZqImg exch def
    /ZqW ZqImg /Width get def
    /ZqH ZqImg /Height get def
    /ZqSrc ZqImg /DataSource get def
} bind def

% ZqPhotoEnd: reads the hexadecimal data up to its end marker.
/ZqPhotoEnd {
    { ZqSrc 256 string readstring exch pop not { exit } if } loop
} bind def

% ZqRowMatrix: the image matrix that puts one row at its place, row ZqRowY
% counted from the top.
/ZqRowMatrix {
    [1 0 0 -1 0 ZqH ZqRowY sub]
} bind def

% dict 1 ZqPhotoColor: draws a gray or colour photo. Every row holds the
% alpha of each pixel, then the pixels (1 or 3 bytes each); pixels whose
% alpha is below one half are left out.
/ZqPhotoColor {
    pop ZqPhotoBegin
    /ZqComps ZqImg /Decode get length 2 idiv def
    /ZqAlpha ZqW string def
    /ZqRow ZqW ZqComps mul string def
    0 1 ZqH 1 sub {
	/ZqRowY exch def
	ZqSrc ZqAlpha readstring pop pop
	ZqSrc ZqRow readstring pop pop
	newpath
	/ZqAny false def
	/ZqRun -1 def
	0 1 ZqW {
	    /ZqCol exch def
	    ZqCol ZqW lt { ZqAlpha ZqCol get 128 ge } { false } ifelse {
		ZqRun 0 lt { /ZqRun ZqCol def } if
	    } {
		ZqRun 0 ge {
		    ZqRun ZqH ZqRowY sub 1 sub ZqCol ZqRun sub 1 ZqRect
		    /ZqAny true def
		    /ZqRun -1 def
		} if
	    } ifelse
	} for
	ZqAny {
	    gsave clip newpath
	    ZqComps 1 eq {
		ZqW 1 8 ZqRowMatrix { ZqRow } image
	    } {
		ZqW 1 8 ZqRowMatrix { ZqRow } false 3 colorimage
	    } ifelse
	    grestore
	} if
	newpath
    } for
    ZqPhotoEnd
} bind def

% dict 1 ZqPhotoMono: draws a monochrome photo. Every row holds two bit
% planes: the pixels painted black, then the pixels painted white.
/ZqPhotoMono {
    pop ZqPhotoBegin
    /ZqBlack ZqW 7 add 8 idiv string def
    /ZqWhite ZqW 7 add 8 idiv string def
    0 1 ZqH 1 sub {
	/ZqRowY exch def
	ZqSrc ZqBlack readstring pop pop
	ZqSrc ZqWhite readstring pop pop
	gsave
	0 setgray ZqW 1 true ZqRowMatrix { ZqBlack } imagemask
	1 setgray ZqW 1 true ZqRowMatrix { ZqWhite } imagemask
	grestore
    } for
    ZqPhotoEnd
} bind def
%%EndProlog
}
