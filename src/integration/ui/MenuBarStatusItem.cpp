#include "MenuBarStatusItem.h"

#include "kit/ui/QtInternals.h"
#include "kit/ui/SymbolIcons.h"
#include "platform/ApplicationId.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// The tray's icon: a themed name (or none), and for a host that asks for pixels the symbol drawn
// light over a dark rim. Qt exports the name as the item's IconName and the pixels as its
// IconPixmap; an empty name tells hosts to draw the pixels.
class TrayIconEngine : public QIconEngine
{
public:
    TrayIconEngine(QString symbol, QString name)
        : m_symbol(std::move(symbol))
        , m_name(std::move(name))
    {
    }
    QIconEngine *clone() const override { return new TrayIconEngine(m_symbol, m_name); }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("lumenrake.tray"); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        // The glyph a pixel inside the square, its rim one pixel around it.
        const int glyph = std::max(1, side - 2);
        const QPixmap rim = symbolPixmap(m_symbol, glyph, QColor(0x24, 0x1f, 0x31, 0xe0));
        const QPixmap light = symbolPixmap(m_symbol, glyph, QColor(0xfa, 0xfa, 0xfa));
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        for (const QPoint offset : {QPoint(0, 1), QPoint(2, 1), QPoint(1, 0), QPoint(1, 2)})
            painter.drawPixmap(offset, rim);
        painter.drawPixmap(QPoint(1, 1), light);
        return picture;
    }

private:
    QString m_symbol;
    QString m_name;
};

} // namespace

MenuBarStatusItem::MenuBarStatusItem(MenuBarStatusController &controller, std::function<void()> showApplication,
                                     std::function<void()> quitApplication, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_showApplication(std::move(showApplication))
    , m_quitApplication(std::move(quitApplication))
{
    m_menu.setObjectName(QStringLiteral("menuBarStatus.menu"));
    m_menu.setAccessibleName(QStringLiteral("Lumenrake"));
    m_tray.setContextMenu(&m_menu);
    connect(&m_menu, &QMenu::aboutToShow, this, [this] {
        m_menuOpen = true;
        m_heldUpdates = 0;
    });
    connect(&m_menu, &QMenu::aboutToHide, this, [this] {
        m_menuOpen = false;
        rebuildMenu();
    });
    connect(&m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && m_showApplication)
            m_showApplication();
    });
    connect(&m_controller, &MenuBarStatusController::updated, this, &MenuBarStatusItem::show);
    if (m_controller.hasUpdated())
        show();
}

MenuBarStatusItem::~MenuBarStatusItem()
{
    m_tray.hide();
}

QString MenuBarStatusItem::actionText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    bool firstAmpersand = true;
    for (const QChar c : text) {
        if (c == u'_') {
            escaped += QStringLiteral("__");
        } else if (c == u'&' && std::exchange(firstAmpersand, false)) {
            escaped += QStringLiteral("&&");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString MenuBarStatusItem::trayIconName(const QString &symbol)
{
    return QLatin1String(kApplicationId) + QLatin1Char('-') + symbol + QStringLiteral("-symbolic");
}

QString MenuBarStatusItem::iconFolderHolding(const QString &name, const QStringList &searchPaths)
{
    // Where packaging/CMakeLists.txt installs the tray's icons.
    const QString installed = QStringLiteral("/hicolor/symbolic/apps/") + name + QStringLiteral(".svg");
    for (const QString &folder : searchPaths) {
        if (!folder.startsWith(u':') && QFileInfo(folder + installed).isFile())
            return folder;
    }
    return {};
}

QIcon MenuBarStatusItem::trayIcon(const QString &symbol)
{
    installSymbolIconTheme(); // the search paths then hold the XDG data folders' icons
    const QString name = trayIconName(symbol);
    const bool themed = !iconFolderHolding(name, QIcon::themeSearchPaths()).isEmpty();
    return QIcon(new TrayIconEngine(symbol, themed ? name : QString()));
}

void MenuBarStatusItem::show()
{
    const MenuBarStatusPresentation &p = m_controller.presentation();
    bool iconChanged = false;
    if (p.symbol != m_symbol) {
        m_symbol = p.symbol;
        m_tray.setIcon(trayIcon(m_symbol));
        iconChanged = true;
    }
    if (p.toolTip != m_tray.toolTip())
        m_tray.setToolTip(p.toolTip);
    rebuildMenu();
    if (!m_tray.isVisible()) {
        m_tray.show();
        iconChanged = true;
    }
    // Hosts ask for the folder of the named icon's theme (lxqt-panel, which logs an error when
    // there is none); it is answered before the event loop lets their first question in.
    if (iconChanged)
        QtInternals::answerStatusNotifierIconThemePath(
            iconFolderHolding(trayIconName(m_symbol), QIcon::themeSearchPaths()));
}

void MenuBarStatusItem::rebuildMenu()
{
    const std::vector<MenuBarMenuEntry> &entries = m_controller.presentation().menu;
    if (entries == m_menuEntries)
        return;
    // A tray host that never reports the menu closed must not freeze it: after a minute of held
    // updates the menu follows again.
    if (m_menuOpen && ++m_heldUpdates < kMaxHeldUpdates)
        return;
    m_menuOpen = false;
    // The entries keep their places, so their actions are made once and then only relabelled: an
    // action is never deleted while the menu may still be delivering its click.
    if (m_actions.size() != entries.size()) {
        m_menu.clear();
        m_actions.clear();
        using Kind = MenuBarMenuEntry::Kind;
        for (const MenuBarMenuEntry &entry : entries) {
            QAction *action = entry.kind == Kind::separator ? m_menu.addSeparator() : m_menu.addAction(QString());
            if (entry.kind == Kind::compactPanelToggle)
                connect(action, &QAction::triggered, &m_controller,
                        &MenuBarStatusController::toggleCompactPanelFromMenu);
            else if (entry.kind == Kind::showApplication)
                connect(action, &QAction::triggered, this, [this] {
                    if (m_showApplication)
                        m_showApplication();
                });
            else if (entry.kind == Kind::quitApplication)
                // Queued: the quit may end the process, and the tray's click is still being
                // answered from inside this menu.
                connect(
                    action, &QAction::triggered, this,
                    [this] {
                        if (m_quitApplication)
                            m_quitApplication();
                    },
                    Qt::QueuedConnection);
            m_actions.push_back(action);
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == MenuBarMenuEntry::Kind::separator)
            continue;
        m_actions[i]->setText(actionText(entries[i].text));
        m_actions[i]->setEnabled(entries[i].enabled);
    }
    m_menuEntries = entries;
}
