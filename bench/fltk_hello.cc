/*
 * fltk_hello.cc --
 *
 *	The FLTK 1.3 counterpart of nelm's hello program for bench/startup.sh:
 *	a window showing one button, brought on screen and drawn, then exit.
 */

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

int main(int argc, char **argv)
{
    Fl_Window window(80, 30, "hello");
    Fl_Button button(0, 0, 80, 30, "Hello");
    window.end();
    window.show(argc, argv);
    Fl::check();
    Fl::flush();
    return 0;
}
