// A stand-in for a screen reader on the accessibility bus, for the window measures with the
// accessibility bridge on: it registers for every object, window and focus event, as Orca does,
// so that the application sends them, and reads the role and name of each event's object, which
// the application answers on its main thread. A process of its own, since its calls wait for the
// answers of the process measured.
//
// It writes {"ready":true} once registered, then reads commands, one a line:
//   count   the number of events it heard since the last count and the most of them within any one
//           second, {"events":N,"busiest_second":M}
//   after <prefix>\t<ms>
//           the events heard since the last count within <ms> milliseconds after the first text
//           inserted into a notification that starts with <prefix> (the result's text set: a
//           screen reader that hears a flood after it drops the notification as it comes into view;
//           the event's own text, since the name read back may already be a later one),
//           {"result":true,"events":N,"kinds":[…]} with the most frequent kinds of them
//           ("event role", count), or {"result":false} when none came
//   log <path>
//           writes every event heard since the last count to <path>, a line each: milliseconds
//           since the first, the event, its detail, the object's role and name
//   press <role>\t<name>
//           does the first action of the first object of this role and name of any application on
//           the bus, as a screen reader's user presses a control, then {"pressed":true} (or false)
//   where <role>\t<name>
//           the place on the screen of that object, {"x":…,"y":…,"width":…,"height":…} ({} when
//           there is none), for a press of the mouse where no bridge answers
//   quit    ends it, as does the end of its input.

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// How long a call waits for the application's answer. Qt's bridge never answers about an object
// it has let go of (a row deleted since the event was sent), so a long wait would hold every later
// event behind it; a screen reader gives up after a second or two as well.
constexpr int kAnswerWaitMs = 2000;

long g_events = 0;
long g_busiestSecond = 0;
// When the events of the last second came, in microseconds of the monotonic clock.
std::deque<gint64> g_lastSecond;

// One event as heard: when (microseconds of the monotonic clock), what, and from which object.
struct HeardEvent
{
    gint64 at = 0;
    std::string type;
    int detail = 0;
    std::string role;
    std::string name;
    std::string text; // what a text change carries
};
// Every event since the last count.
std::vector<HeardEvent> g_heard;

std::string owned(gchar *text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

void onEvent(AtspiEvent *event, void *)
{
    ++g_events;
    const gint64 now = g_get_monotonic_time();
    g_lastSecond.push_back(now);
    while (!g_lastSecond.empty() && g_lastSecond.front() <= now - G_USEC_PER_SEC)
        g_lastSecond.pop_front();
    g_busiestSecond = std::max(g_busiestSecond, long(g_lastSecond.size()));
    HeardEvent heard{now, event->type ? event->type : "", event->detail1, {}, {}, {}};
    if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data))
        heard.text = g_value_get_string(&event->any_data);
    if (event->source) {
        heard.role = owned(atspi_accessible_get_role_name(event->source, nullptr));
        heard.name = owned(atspi_accessible_get_name(event->source, nullptr));
    }
    g_heard.push_back(std::move(heard));
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// A text as a JSON string's inside.
std::string quoted(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

void startCount()
{
    g_events = 0;
    g_busiestSecond = 0;
    g_lastSecond.clear();
    g_heard.clear();
}

void afterResult(const std::string &prefix, long ms)
{
    const auto result = std::find_if(g_heard.begin(), g_heard.end(), [&prefix](const HeardEvent &e) {
        return e.type == "object:text-changed:insert" && e.role == "notification"
            && e.text.compare(0, prefix.size(), prefix) == 0;
    });
    if (result == g_heard.end()) {
        std::printf("{\"result\":false}\n");
        std::fflush(stdout);
        return;
    }
    const gint64 until = result->at + gint64(ms) * 1000;
    long events = 0;
    std::map<std::string, long> kinds;
    for (auto e = result + 1; e != g_heard.end() && e->at <= until; ++e) {
        ++events;
        ++kinds[e->type + " " + e->role];
    }
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto &[kind, count] : kinds)
        ranked.emplace_back(count, kind);
    std::sort(ranked.rbegin(), ranked.rend());
    std::string list;
    for (size_t i = 0; i < ranked.size() && i < 8; ++i)
        list += (i ? "," : "") + std::string("[\"") + quoted(ranked[i].second) + "\"," + std::to_string(ranked[i].first)
            + "]";
    std::printf("{\"result\":true,\"events\":%ld,\"kinds\":[%s]}\n", events, list.c_str());
    std::fflush(stdout);
}

void writeLog(const std::string &path)
{
    if (FILE *file = std::fopen(path.c_str(), "w")) {
        const gint64 first = g_heard.empty() ? 0 : g_heard.front().at;
        for (const HeardEvent &e : g_heard)
            std::fprintf(file, "%lld\t%s\t%d\t%s\t%s\n", (long long)((e.at - first) / 1000), e.type.c_str(), e.detail,
                         e.role.c_str(), e.name.c_str());
        std::fclose(file);
    }
    std::printf("{\"written\":true}\n");
    std::fflush(stdout);
}

// The first object under `object`, depth first, with this role and name; a reference the caller
// releases, or null.
AtspiAccessible *findObject(AtspiAccessible *object, const std::string &role, const std::string &name, int depth)
{
    gchar *objectRole = atspi_accessible_get_role_name(object, nullptr);
    gchar *objectName = atspi_accessible_get_name(object, nullptr);
    const bool match = objectRole && objectName && role == objectRole && name == objectName;
    g_free(objectRole);
    g_free(objectName);
    if (match)
        return static_cast<AtspiAccessible *>(g_object_ref(object));
    if (depth > 60)
        return nullptr;
    // The windows newest first (a sheet or a dialog opens after the window beneath it), and only
    // what shows: every object asked about is a call the application answers.
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    for (gint n = 0; n < children; ++n) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, depth == 0 ? children - 1 - n : n,
                                                                     nullptr);
        if (!child)
            continue;
        AtspiStateSet *states = atspi_accessible_get_state_set(child);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states)
            g_object_unref(states);
        AtspiAccessible *found = showing ? findObject(child, role, name, depth + 1) : nullptr;
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// The first object of this role and name of any application on the bus; a reference the caller
// releases, or null.
AtspiAccessible *findAnywhere(const std::string &role, const std::string &name)
{
    AtspiAccessible *found = nullptr;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !found; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        atspi_accessible_clear_cache(application);
        found = findObject(application, role, name, 0);
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

bool press(const std::string &role, const std::string &name)
{
    bool pressed = false;
    if (AtspiAccessible *object = findAnywhere(role, name)) {
        if (AtspiAction *action = atspi_accessible_get_action_iface(object)) {
            if (atspi_action_get_n_actions(action, nullptr) > 0)
                pressed = atspi_action_do_action(action, 0, nullptr);
            g_object_unref(action);
        }
        g_object_unref(object);
    }
    return pressed;
}

void where(const std::string &role, const std::string &name)
{
    AtspiAccessible *object = findAnywhere(role, name);
    AtspiComponent *component = object ? atspi_accessible_get_component_iface(object) : nullptr;
    AtspiRect *rect = component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr) : nullptr;
    if (rect)
        std::printf("{\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}\n", rect->x, rect->y, rect->width, rect->height);
    else
        std::printf("{}\n");
    std::fflush(stdout);
    g_free(rect);
    if (component)
        g_object_unref(component);
    if (object)
        g_object_unref(object);
}

gboolean onInput(GIOChannel *channel, GIOCondition, gpointer loop)
{
    gchar *line = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
    const bool quit = status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR
        || (line && g_str_has_prefix(line, "quit"));
    if (line && g_str_has_prefix(line, "count")) {
        std::printf("{\"events\":%ld,\"busiest_second\":%ld}\n", g_events, g_busiestSecond);
        std::fflush(stdout);
        startCount();
    } else if (line && g_str_has_prefix(line, "after ")) {
        const std::string command = g_strchomp(line + 6);
        const std::size_t tab = command.find('\t');
        if (tab == std::string::npos)
            afterResult(command, 0);
        else
            afterResult(command.substr(0, tab), std::atol(command.c_str() + tab + 1));
    } else if (line && g_str_has_prefix(line, "log ")) {
        writeLog(g_strchomp(line + 4));
    } else if (line && g_str_has_prefix(line, "press ")) {
        const std::string command = g_strchomp(line + 6);
        const std::size_t tab = command.find('\t');
        const bool pressed = tab != std::string::npos && press(command.substr(0, tab), command.substr(tab + 1));
        std::printf("{\"pressed\":%s}\n", pressed ? "true" : "false");
        std::fflush(stdout);
    } else if (line && g_str_has_prefix(line, "where ")) {
        const std::string command = g_strchomp(line + 6);
        const std::size_t tab = command.find('\t');
        if (tab == std::string::npos) {
            std::printf("{}\n");
            std::fflush(stdout);
        } else {
            where(command.substr(0, tab), command.substr(tab + 1));
        }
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
    atspi_set_timeout(kAnswerWaitMs, kAnswerWaitMs);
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
