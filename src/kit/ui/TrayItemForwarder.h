#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

// A value of Qt's item whose type Qt keeps to itself (its pictures, its tool tip), sent as Qt sends
// it; an empty one gives the shape of Qt's type, which D-Bus needs to know the signature.
struct TrayItemImages
{
    QVariant value;
    static constexpr const char *kQtType = "QList<QXdgDBusImageStruct>";
};
struct TrayItemToolTip
{
    QVariant value;
    static constexpr const char *kQtType = "QXdgDBusToolTipStruct";
};
QDBusArgument &operator<<(QDBusArgument &argument, const TrayItemImages &images);
const QDBusArgument &operator>>(const QDBusArgument &argument, TrayItemImages &images);
QDBusArgument &operator<<(QDBusArgument &argument, const TrayItemToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, TrayItemToolTip &toolTip);
Q_DECLARE_METATYPE(TrayItemImages)
Q_DECLARE_METATYPE(TrayItemToolTip)

// Serves a tray icon's org.kde.StatusNotifierItem in place of Qt's own adaptor, handing every
// property read, call and signal on to it, and adds the property IconThemePath, which Qt's adaptor
// does not declare. Qt's D-Bus answers a Get by the property's name, a dynamic property included,
// but a GetAll only from the declared ones, so a host that reads everything at once would get no
// theme folder. Made and put in place by QtInternals::answerStatusNotifierIconThemePath().
class TrayItemForwarder : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property access=\"read\" type=\"s\" name=\"Category\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"Id\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"Title\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"Status\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"IconThemePath\"/>\n"
                "    <property access=\"read\" type=\"o\" name=\"Menu\"/>\n"
                "    <property access=\"read\" type=\"b\" name=\"ItemIsMenu\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"IconName\"/>\n"
                "    <property access=\"read\" type=\"a(iiay)\" name=\"IconPixmap\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"OverlayIconName\"/>\n"
                "    <property access=\"read\" type=\"a(iiay)\" name=\"OverlayIconPixmap\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"AttentionIconName\"/>\n"
                "    <property access=\"read\" type=\"a(iiay)\" name=\"AttentionIconPixmap\"/>\n"
                "    <property access=\"read\" type=\"s\" name=\"AttentionMovieName\"/>\n"
                "    <property access=\"read\" type=\"(sa(iiay)ss)\" name=\"ToolTip\"/>\n"
                "    <method name=\"ProvideXdgActivationToken\">\n"
                "      <arg direction=\"in\" type=\"s\" name=\"token\"/>\n"
                "    </method>\n"
                "    <method name=\"ContextMenu\">\n"
                "      <arg direction=\"in\" type=\"i\" name=\"x\"/>\n"
                "      <arg direction=\"in\" type=\"i\" name=\"y\"/>\n"
                "    </method>\n"
                "    <method name=\"Activate\">\n"
                "      <arg direction=\"in\" type=\"i\" name=\"x\"/>\n"
                "      <arg direction=\"in\" type=\"i\" name=\"y\"/>\n"
                "    </method>\n"
                "    <method name=\"SecondaryActivate\">\n"
                "      <arg direction=\"in\" type=\"i\" name=\"x\"/>\n"
                "      <arg direction=\"in\" type=\"i\" name=\"y\"/>\n"
                "    </method>\n"
                "    <method name=\"Scroll\">\n"
                "      <arg direction=\"in\" type=\"i\" name=\"delta\"/>\n"
                "      <arg direction=\"in\" type=\"s\" name=\"orientation\"/>\n"
                "    </method>\n"
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewAttentionIcon\"/>\n"
                "    <signal name=\"NewOverlayIcon\"/>\n"
                "    <signal name=\"NewMenu\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\">\n"
                "      <arg type=\"s\" name=\"status\"/>\n"
                "    </signal>\n"
                "  </interface>\n")
    // Each read from Qt's adaptor and sent as Qt's item sends it.
    Q_PROPERTY(QString AttentionIconName READ AttentionIconName)
    Q_PROPERTY(TrayItemImages AttentionIconPixmap READ AttentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ AttentionMovieName)
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString IconName READ IconName)
    Q_PROPERTY(TrayItemImages IconPixmap READ IconPixmap)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
    Q_PROPERTY(QString OverlayIconName READ OverlayIconName)
    Q_PROPERTY(TrayItemImages OverlayIconPixmap READ OverlayIconPixmap)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(TrayItemToolTip ToolTip READ ToolTip)
    Q_PROPERTY(QString IconThemePath READ IconThemePath)

public:
    // A child of `item`, the object Qt serves the tray icon's item from, beside Qt's `adaptor`.
    TrayItemForwarder(QObject *item, QDBusAbstractAdaptor *adaptor);

    // Whether this forwards everything Qt's adaptor serves: every property, call and signal it
    // declares is declared here too, and its signals are passed on.
    bool coversItsAdaptor() const { return m_covers; }
    void setIconThemePath(const QString &folder) { m_iconThemePath = folder; }

    QString AttentionIconName() const { return read("AttentionIconName").toString(); }
    TrayItemImages AttentionIconPixmap() const { return {read("AttentionIconPixmap")}; }
    QString AttentionMovieName() const { return read("AttentionMovieName").toString(); }
    QString Category() const { return read("Category").toString(); }
    QString IconName() const { return read("IconName").toString(); }
    TrayItemImages IconPixmap() const { return {read("IconPixmap")}; }
    QString Id() const { return read("Id").toString(); }
    bool ItemIsMenu() const { return read("ItemIsMenu").toBool(); }
    QDBusObjectPath Menu() const { return read("Menu").value<QDBusObjectPath>(); }
    QString OverlayIconName() const { return read("OverlayIconName").toString(); }
    TrayItemImages OverlayIconPixmap() const { return {read("OverlayIconPixmap")}; }
    QString Status() const { return read("Status").toString(); }
    QString Title() const { return read("Title").toString(); }
    TrayItemToolTip ToolTip() const { return {read("ToolTip")}; }
    QString IconThemePath() const { return m_iconThemePath; }

public Q_SLOTS:
    void ProvideXdgActivationToken(const QString &token);
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewMenu();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    QVariant read(const char *name) const;

    QPointer<QDBusAbstractAdaptor> m_adaptor;
    QString m_iconThemePath;
    bool m_covers = true;
};
