// An assistive technology's view of the accessibility bus, for the desktop tests: what a screen
// reader such as Orca reads, through libatspi, from outside the process under test (a process of
// its own, since the AT-SPI calls it makes wait for the answers of the process under test).
//
// It reads commands from its standard input, one a line, and writes one JSON object a line:
//   tree <pid>   the showing objects of that process's application, depth first, then {"end":true};
//                each with its index in its parent and its number of children as the application
//                answers them (what a screen reader says as "3 of 7")
//   press <pid>\t<role>\t<name>
//                does the first action of that application's first object of this role and name, as
//                a screen reader's user does, then {"pressed":true} (false when there is no such
//                object or action, or the call failed)
//   settext <pid>\t<role>\t<name>\t<text>
//                replaces the text of that application's first object of this role and name, as a
//                screen reader's "set text contents" does (AT-SPI's editable text), then
//                {"set":true} (false when there is no such object or it offers no editable text)
//   setvalue <pid>\t<role>\t<name>\t<number>
//                sets its value (AT-SPI's value), then {"set":…} likewise
//   quit         exits (as does the end of its input)
// and, as soon as it is ready ({"ready":true}), every "object:" and "window:" event of any
// application (a window's activation is what a screen reader announces a window by):
//   {"event":"object:text-changed:insert","pid":…,"role":…,"name":…,"object":…,"detail1":…,"data":…}
// where "data" is the event's text, and, for an active descendant's change, "dataRole" and
// "dataName" are the role and name of the item it moved to; for a change of an object's value
// ("object:property-change:accessible-value"), "value" is the value it then reads as (what a screen
// reader compares with the last one it spoke).

#include <atspi/atspi.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// How long a call waits for the application's answer: longer than any test waits for the probe.
constexpr int kAnswerWaitMs = 240000;

std::string json(const char *text)
{
    std::string out = "\"";
    for (const char *p = text ? text : ""; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

// Takes a text that libatspi gives the caller, and frees it.
std::string json(gchar *owned, bool)
{
    std::string out = json(owned);
    g_free(owned);
    return out;
}

// An object's name as the application answers it. A failed call (the application did not answer in
// time) is no name: it is told on the standard error, and the name reads as "(unread)" rather than
// as an empty name, which a test would take for an object without one.
std::string nameOf(AtspiAccessible *object)
{
    GError *error = nullptr;
    gchar *name = atspi_accessible_get_name(object, &error);
    if (error) {
        std::fprintf(stderr, "atspi_probe: could not read a name: %s\n", error->message);
        g_error_free(error);
        g_free(name);
        return json("(unread)");
    }
    return json(name, true);
}

void writeLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string stateNames(AtspiAccessible *object)
{
    static const std::pair<AtspiStateType, const char *> names[] = {
        {ATSPI_STATE_SHOWING, "showing"},       {ATSPI_STATE_FOCUSABLE, "focusable"},
        {ATSPI_STATE_FOCUSED, "focused"},       {ATSPI_STATE_EDITABLE, "editable"},
        {ATSPI_STATE_ENABLED, "enabled"},       {ATSPI_STATE_CHECKED, "checked"},
        {ATSPI_STATE_SELECTED, "selected"},     {ATSPI_STATE_SELECTABLE, "selectable"},
        {ATSPI_STATE_EXPANDABLE, "expandable"}, {ATSPI_STATE_EXPANDED, "expanded"}};
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    std::string out = "[";
    for (const auto &[state, name] : names) {
        if (!states || !atspi_state_set_contains(states, state))
            continue;
        if (out.size() > 1)
            out += ',';
        out += json(name);
    }
    if (states)
        g_object_unref(states);
    return out + "]";
}

// The names of the objects `object` is labelled by.
std::string labelledBy(AtspiAccessible *object)
{
    std::string out = "[";
    GArray *relations = atspi_accessible_get_relation_set(object, nullptr);
    for (guint i = 0; relations && i < relations->len; ++i) {
        AtspiRelation *relation = g_array_index(relations, AtspiRelation *, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY) {
            for (gint t = 0; t < atspi_relation_get_n_targets(relation); ++t) {
                AtspiAccessible *target = atspi_relation_get_target(relation, t);
                if (out.size() > 1)
                    out += ',';
                out += nameOf(target);
                g_object_unref(target);
            }
        }
        g_object_unref(relation);
    }
    if (relations)
        g_array_free(relations, TRUE);
    return out + "]";
}

bool showing(AtspiAccessible *object)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    const bool shown = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    return shown;
}

// One object and its showing descendants; `path` is the chain of child indexes from the
// application, which tells a test which objects share a parent.
void writeTree(AtspiAccessible *object, const std::string &path, int depth)
{
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    std::string line = "{\"path\":" + json(path.c_str())
        + ",\"role\":" + json(atspi_accessible_get_role_name(object, nullptr), true) + ",\"name\":" + nameOf(object)
        + ",\"description\":" + json(atspi_accessible_get_description(object, nullptr), true)
        + ",\"states\":" + stateNames(object) + ",\"labelledBy\":" + labelledBy(object)
        + ",\"index\":" + std::to_string(atspi_accessible_get_index_in_parent(object, nullptr))
        + ",\"childCount\":" + std::to_string(children);
    if (AtspiText *text = atspi_accessible_get_text_iface(object)) {
        const gint count = atspi_text_get_character_count(text, nullptr);
        line += ",\"text\":" + json(atspi_text_get_text(text, 0, count, nullptr), true);
        g_object_unref(text);
    }
    if (AtspiSelection *selection = atspi_accessible_get_selection_iface(object)) {
        std::string selected = "[";
        const gint n = atspi_selection_get_n_selected_children(selection, nullptr);
        for (gint i = 0; i < n; ++i) {
            AtspiAccessible *child = atspi_selection_get_selected_child(selection, i, nullptr);
            if (!child)
                continue;
            if (selected.size() > 1)
                selected += ',';
            selected += nameOf(child);
            g_object_unref(child);
        }
        line += ",\"selected\":" + selected + "]";
        g_object_unref(selection);
    }
    writeLine(line + "}");
    if (depth > 60)
        return;
    for (gint i = 0; i < children; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        if (showing(child))
            writeTree(child, path + "/" + std::to_string(i), depth + 1);
        g_object_unref(child);
    }
}

void writeApplication(long pid)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(pid)) {
            // Read everything afresh: what was cached may have changed without an event.
            atspi_accessible_clear_cache(application);
            writeTree(application, "", 0);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    writeLine("{\"end\":true}");
}

void onEvent(AtspiEvent *event, void *)
{
    std::string line = "{\"event\":" + json(event->type);
    if (event->source) {
        line += ",\"pid\":" + std::to_string(atspi_accessible_get_process_id(event->source, nullptr));
        line += ",\"role\":" + json(atspi_accessible_get_role_name(event->source, nullptr), true);
        line += ",\"name\":" + nameOf(event->source);
        // Which object it was, to tell two of the same name apart.
        line += ",\"object\":" + json(ATSPI_OBJECT(event->source)->path);
    }
    line += ",\"detail1\":" + std::to_string(event->detail1);
    if (G_VALUE_HOLDS_STRING(&event->any_data))
        line += ",\"data\":" + json(g_value_get_string(&event->any_data));
    // The item an active descendant moved to, or an object's new parent: its role and name. Only for
    // those events: asking about the object every event names (each child added or removed) would
    // have the probe fall behind the events while it waits for the answers.
    const std::string type = event->type;
    if ((type.rfind("object:active-descendant-changed", 0) == 0
         || type.rfind("object:property-change:accessible-parent", 0) == 0)
        && G_VALUE_HOLDS(&event->any_data, ATSPI_TYPE_ACCESSIBLE)) {
        if (auto *object = static_cast<AtspiAccessible *>(g_value_get_object(&event->any_data))) {
            line += ",\"dataRole\":" + json(atspi_accessible_get_role_name(object, nullptr), true);
            line += ",\"dataName\":" + nameOf(object);
        }
    }
    if (event->source && std::string(event->type) == "object:property-change:accessible-value") {
        if (AtspiValue *value = atspi_accessible_get_value_iface(event->source)) {
            line += ",\"value\":" + std::to_string(atspi_value_get_current_value(value, nullptr));
            g_object_unref(value);
        }
    }
    writeLine(line + "}");
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// The first showing object under `object`, depth first, with this role and name (what a screen
// reader's user can reach); a reference the caller releases, or null.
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
    const gint children = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < children; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        AtspiAccessible *found = showing(child) ? findObject(child, role, name, depth + 1) : nullptr;
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// Does `act` on that application's first object of this role and name; false when there is none
// or `act` fails.
template<class Act>
bool actOn(long pid, const std::string &role, const std::string &name, Act act)
{
    bool done = false;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && !done; ++i) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application)
            continue;
        if (atspi_accessible_get_process_id(application, nullptr) == guint(pid)) {
            atspi_accessible_clear_cache(application);
            if (AtspiAccessible *object = findObject(application, role, name, 0)) {
                done = act(object);
                g_object_unref(object);
            }
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return done;
}

void press(long pid, const std::string &role, const std::string &name)
{
    const bool pressed = actOn(pid, role, name, [](AtspiAccessible *object) {
        bool done = false;
        if (AtspiAction *action = atspi_accessible_get_action_iface(object)) {
            if (atspi_action_get_n_actions(action, nullptr) > 0)
                done = atspi_action_do_action(action, 0, nullptr);
            g_object_unref(action);
        }
        return done;
    });
    writeLine(std::string("{\"pressed\":") + (pressed ? "true" : "false") + "}");
}

void setText(long pid, const std::string &role, const std::string &name, const std::string &text)
{
    const bool set = actOn(pid, role, name, [&text](AtspiAccessible *object) {
        bool done = false;
        if (AtspiEditableText *editable = atspi_accessible_get_editable_text_iface(object)) {
            done = atspi_editable_text_set_text_contents(editable, text.c_str(), nullptr);
            g_object_unref(editable);
        }
        return done;
    });
    writeLine(std::string("{\"set\":") + (set ? "true" : "false") + "}");
}

void setValue(long pid, const std::string &role, const std::string &name, double number)
{
    const bool set = actOn(pid, role, name, [number](AtspiAccessible *object) {
        bool done = false;
        if (AtspiValue *value = atspi_accessible_get_value_iface(object)) {
            done = atspi_value_set_current_value(value, number, nullptr);
            g_object_unref(value);
        }
        return done;
    });
    writeLine(std::string("{\"set\":") + (set ? "true" : "false") + "}");
}

// "<pid>\t<role>\t<name>\t<argument>" split into its parts; false when a part is missing.
bool splitRequest(const std::string &request, long *pid, std::string *role, std::string *name, std::string *argument)
{
    const std::size_t roleAt = request.find('\t');
    const std::size_t nameAt = roleAt == std::string::npos ? roleAt : request.find('\t', roleAt + 1);
    const std::size_t argumentAt = nameAt == std::string::npos ? nameAt : request.find('\t', nameAt + 1);
    if (argumentAt == std::string::npos)
        return false;
    *pid = std::stol(request.substr(0, roleAt));
    *role = request.substr(roleAt + 1, nameAt - roleAt - 1);
    *name = request.substr(nameAt + 1, argumentAt - nameAt - 1);
    *argument = request.substr(argumentAt + 1);
    return true;
}

gboolean onCommand(GIOChannel *channel, GIOCondition, gpointer loop)
{
    gchar *line = nullptr;
    const GIOStatus status = g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        g_main_loop_quit(static_cast<GMainLoop *>(loop));
        return FALSE;
    }
    if (!line)
        return TRUE;
    const std::string command = g_strstrip(line);
    g_free(line);
    if (command.rfind("tree ", 0) == 0) {
        writeApplication(std::stol(command.substr(5)));
    } else if (command.rfind("press ", 0) == 0) {
        const std::size_t roleAt = command.find('\t');
        const std::size_t nameAt = roleAt == std::string::npos ? roleAt : command.find('\t', roleAt + 1);
        if (nameAt == std::string::npos)
            writeLine("{\"pressed\":false}");
        else
            press(std::stol(command.substr(6, roleAt - 6)), command.substr(roleAt + 1, nameAt - roleAt - 1),
                  command.substr(nameAt + 1));
    } else if (command.rfind("settext ", 0) == 0 || command.rfind("setvalue ", 0) == 0) {
        const bool text = command.rfind("settext ", 0) == 0;
        long pid = 0;
        std::string role, name, argument;
        if (!splitRequest(command.substr(command.find(' ') + 1), &pid, &role, &name, &argument))
            writeLine("{\"set\":false}");
        else if (text)
            setText(pid, role, name, argument);
        else
            setValue(pid, role, name, std::stod(argument));
    } else if (command == "quit") {
        g_main_loop_quit(static_cast<GMainLoop *>(loop));
    }
    return TRUE;
}

} // namespace

int main()
{
    if (atspi_init() < 0) {
        std::fprintf(stderr, "No accessibility bus\n");
        return 1;
    }
    // Every question waits for the application's answer. With libatspi's default of 0.8 s, a call
    // made while the process under test is busy (a loaded machine, a test that holds its main
    // thread) fails, and the event it was asked for read as if its object had no name.
    atspi_set_timeout(kAnswerWaitMs, kAnswerWaitMs);
    AtspiEventListener *listener = atspi_event_listener_new(onEvent, nullptr, nullptr);
    GError *error = nullptr;
    for (const char *events : {"object:", "window:"}) {
        if (!atspi_event_listener_register(listener, events, &error)) {
            std::fprintf(stderr, "Could not listen: %s\n", error ? error->message : "");
            return 1;
        }
    }
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    GIOChannel *input = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onCommand, loop);
    writeLine("{\"ready\":true}");
    g_main_loop_run(loop);
    g_io_channel_unref(input);
    g_main_loop_unref(loop);
    for (const char *events : {"object:", "window:"})
        atspi_event_listener_deregister(listener, events, nullptr);
    g_object_unref(listener);
    return 0;
}
