/*
 * gtk_hello.c --
 *
 *	The GTK 3 counterpart of nelm's hello program for bench/startup.sh: a
 *	window showing one button, run until the server has mapped it and it is drawn.
 */

#include <gtk/gtk.h>

static gboolean mapped, drawn;

/* Leaves the main loop once both the map event and a draw have come. */
static void QuitWhenShown(void)
{
    if (mapped && drawn) {
	gtk_main_quit();
    }
}

static gboolean OnMap(GtkWidget *widget, GdkEvent *event, gpointer data)
{
    (void)widget, (void)event, (void)data;
    mapped = TRUE;
    QuitWhenShown();
    return FALSE;
}

static gboolean OnDraw(GtkWidget *widget, cairo_t *cr, gpointer data)
{
    (void)widget, (void)cr, (void)data;
    drawn = TRUE;
    QuitWhenShown();
    return FALSE;
}

int main(int argc, char **argv)
{
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "hello");
    gtk_container_add(GTK_CONTAINER(window), gtk_button_new_with_label("Hello"));
    g_signal_connect(window, "map-event", G_CALLBACK(OnMap), NULL);
    g_signal_connect_after(window, "draw", G_CALLBACK(OnDraw), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
