/*
 * fltk_hello.cc --
 *
 *	The FLTK 1.3 counterpart of nelm's hello program for bench/startup.sh:
 *	a window showing one button, run until its first expose is drawn, then exit.
 */

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

// A window that notes its first draw; FLTK draws a new window only once
// the server has exposed it.
class HelloWindow : public Fl_Window {
public:
    HelloWindow()
	: Fl_Window(80, 30, "hello") {}
    bool drawn = false;

protected:
    void draw() override
    {
	Fl_Window::draw();
	drawn = true;
    }
};

int main(int argc, char **argv)
{
    HelloWindow window;
    Fl_Button button(0, 0, 80, 30, "Hello");
    window.end();
    window.show(argc, argv);
    // Fl::wait draws before it blocks, so draw what the last events damaged.
    while (!window.drawn) {
	Fl::wait();
	Fl::flush();
    }
    return 0;
}
