// A stand-in for a screen reader on the accessibility bus, for the window measures with the
// accessibility bridge on: it registers for every object, window and focus event, as Orca does,
// so that the application sends them, and reads the role and name of each event's object, which
// the application answers on its main thread. A process of its own, since its calls wait for the
// answers of the process measured.
//
// It writes {"ready":true} once registered; on "count" the number of events it heard since the last
// count, {"events":N}; it ends on "quit" or at the end of its input.

#include <atspi/atspi.h>

#include <cstdio>
#include <unistd.h>

namespace {

long g_events = 0;

void onEvent(AtspiEvent *event, void *)
{
    ++g_events;
    if (event->source) {
        g_free(atspi_accessible_get_role_name(event->source, nullptr));
        g_free(atspi_accessible_get_name(event->source, nullptr));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

gboolean onInput(GIOChannel *channel, GIOCondition, gpointer loop)
{
    gchar *line = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
    const bool quit = status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR
        || (line && g_str_has_prefix(line, "quit"));
    if (line && g_str_has_prefix(line, "count")) {
        std::printf("{\"events\":%ld}\n", g_events);
        std::fflush(stdout);
        g_events = 0;
    }
    g_free(line);
    if (quit) {
        g_main_loop_quit(static_cast<GMainLoop *>(loop));
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main()
{
    if (atspi_init() < 0) {
        std::fprintf(stderr, "lumenrake_bench_listener: no accessibility bus\n");
        return 1;
    }
    // A busy application answers late; a call that gave up would read as no name.
    atspi_set_timeout(240000, 240000);
    AtspiEventListener *listener = atspi_event_listener_new(onEvent, nullptr, nullptr);
    const char *kinds[] = {"object:", "window:", "focus:"};
    for (const char *kind : kinds) {
        GError *error = nullptr;
        if (!atspi_event_listener_register(listener, kind, &error)) {
            std::fprintf(stderr, "lumenrake_bench_listener: cannot listen to %s: %s\n", kind,
                         error ? error->message : "");
            return 1;
        }
    }
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    GIOChannel *input = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, loop);
    std::printf("{\"ready\":true}\n");
    std::fflush(stdout);
    g_main_loop_run(loop);
    g_io_channel_unref(input);
    g_main_loop_unref(loop);
    for (const char *kind : kinds)
        atspi_event_listener_deregister(listener, kind, nullptr);
    g_object_unref(listener);
    return 0;
}
