#include "app/shell/ui/ImportTold.h"
#include "kit/ui/AccessibilityEventChain.h"
#include "support/PrivateDesktop.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// What the windows tell the accessibility bridge from an import's hold until they have settled,
// read where ImportTold sits among the update handlers (the test main installs them as the
// application does): whether each event goes on, and what it tells as it ends. Events reach the
// handlers only while a screen reader may listen: the cases run with an accessibility bus.
namespace {

bool importToldPassesEnabledChange(QWidget *widget)
{
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(widget, changed);
    return ImportTold::passesOn(&event);
}

bool importToldPasses(QWidget *widget, QAccessible::Event type)
{
    QAccessibleEvent event(widget, type);
    return ImportTold::passesOn(&event);
}

// Runs `change` with no handler in place: what it sends reaches none of them.
void importToldUnheard(const std::function<void()> &change)
{
    const QAccessible::UpdateHandler handlers = QAccessible::installUpdateHandler(nullptr);
    change();
    QAccessible::installUpdateHandler(handlers);
}

// The enabled-state changes that reach the top of the update handlers, each handed on beneath.
class ImportToldStateReports
{
public:
    ImportToldStateReports()
    {
        s_widgets.clear();
        s_previous = QAccessible::installUpdateHandler(&keep);
    }
    ~ImportToldStateReports() { QAccessible::installUpdateHandler(s_previous); }
    const QList<QObject *> &widgets() const { return s_widgets; }

private:
    static void keep(QAccessibleEvent *event)
    {
        if (event->type() == QAccessible::StateChanged
            && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().disabled)
            s_widgets << event->object();
        QAccessible::installUpdateHandler(s_previous);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(&keep);
    }
    static inline QList<QObject *> s_widgets;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
};

class ImportToldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startPrivateAccessibilityBus());
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(panel);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(button);
        panelLayout->addWidget(other);
        layout->addWidget(field);
        layout->addWidget(label);
        field->setAccessibleName(QStringLiteral("タイトル"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, kHangGuardMs));
    }
    void TearDown() override { ImportTold::stop(); }

    QWidget window;
    QWidget *panel = new QWidget(&window);
    QPushButton *button = new QPushButton(QStringLiteral("開始"), panel);
    QPushButton *other = new QPushButton(QStringLiteral("完了"), panel);
    QLineEdit *field = new QLineEdit(&window);
    QLabel *label = new QLabel(QStringLiteral("残り 25分"), &window);
};

} // namespace

TEST_F(ImportToldTest, WhileItHoldsOnlyWhatAScreenReaderNeedsGoesOn)
{
    ImportTold::begin();
    // Made meanwhile: a row's label, a button, a window.
    auto *madeLabel = new QLabel(QStringLiteral("経費精算"), &window);
    auto *madeButton = new QPushButton(QStringLiteral("開始"), &window);
    QWidget madeWindow;
    madeWindow.show();

    struct Case
    {
        const char *what;
        std::function<bool()> passes;
        bool expected;
    };
    const Case cases[] = {
        {"a control's enabled state", [this] { return importToldPassesEnabledChange(button); }, false},
        {"a container's enabled state", [this] { return importToldPassesEnabledChange(panel); }, false},
        {"a control's focus", [this] { return importToldPasses(button, QAccessible::Focus); }, true},
        {"what shows of a widget that was there", [this] { return importToldPasses(label, QAccessible::ObjectShow); },
         true},
        {"a name set again unchanged", [this] { return importToldPasses(field, QAccessible::NameChanged); }, false},
        {"a new widget's name", [madeLabel] { return importToldPasses(madeLabel, QAccessible::NameChanged); }, false},
        {"a new widget's enabled state", [madeButton] { return importToldPassesEnabledChange(madeButton); }, false},
        {"a new widget's focus", [madeButton] { return importToldPasses(madeButton, QAccessible::Focus); }, true},
        {"a new window coming into view",
         [&madeWindow] { return importToldPasses(&madeWindow, QAccessible::ObjectShow); }, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.passes(), c.expected) << c.what;

    // A name that differs from the last one told is told, once.
    importToldUnheard([this] { field->setAccessibleName(QStringLiteral("メモ")); });
    EXPECT_TRUE(importToldPasses(field, QAccessible::NameChanged));
    EXPECT_FALSE(importToldPasses(field, QAccessible::NameChanged));
}

TEST_F(ImportToldTest, OnceSettledEachControlWhoseStateChangedIsToldOnce)
{
    ImportTold::begin();
    // The lock-out disables both; the window keeps one disabled.
    button->setEnabled(false);
    other->setEnabled(false);
    other->setEnabled(true);
    ImportToldStateReports reports;
    ImportTold::endWhenSettled();
    ASSERT_TRUE(QTest::qWaitFor([this] { return importToldPassesEnabledChange(other); }, kHangGuardMs));
    EXPECT_EQ(reports.widgets(), QList<QObject *>{button});
    // From then on, each change is told as it comes.
    EXPECT_TRUE(importToldPassesEnabledChange(button));
    EXPECT_TRUE(importToldPassesEnabledChange(panel));
}

TEST_F(ImportToldTest, AWidgetMadeMeanwhileIsToldOnceItHasShown)
{
    ImportTold::begin();
    // Laid out in the hold's last turn, shown in the next.
    auto *row = new QLabel(QStringLiteral("経費精算"), &window);
    auto *kept = new QLabel(QStringLiteral("経費精算"), &window);
    ImportTold::end();
    EXPECT_FALSE(importToldPasses(row, QAccessible::NameChanged)) << "still to show";
    EXPECT_TRUE(importToldPasses(field, QAccessible::NameChanged)) << "one that was there";
    // Its coming into view is the last of its making; from then on it is told.
    EXPECT_FALSE(importToldPasses(row, QAccessible::ObjectShow));
    EXPECT_TRUE(importToldPasses(row, QAccessible::NameChanged));
    EXPECT_FALSE(importToldPasses(kept, QAccessible::NameChanged));

    ImportTold::stop();
    EXPECT_TRUE(importToldPasses(kept, QAccessible::NameChanged)) << "stopped, it tells everything";
}

// In a chain, its filter hands on to what lies beneath it what it lets pass, and nothing else.
TEST_F(ImportToldTest, ItsFilterHandsOnWhatPassesAndKeepsTheRest)
{
    ImportTold::begin();
    auto *madeButton = new QPushButton(QStringLiteral("開始"), &window);
    QList<QAccessible::Event> beneath;
    const AccessibilityEventChain chain({&ImportTold::filter()},
                                        [&beneath](QAccessibleEvent *event) { beneath << event->type(); });
    for (const QAccessible::Event type :
         {QAccessible::NameChanged, QAccessible::Focus, QAccessible::DescriptionChanged}) {
        QAccessibleEvent event(madeButton, type);
        chain.sendFromTop(&event);
    }
    EXPECT_EQ(beneath, QList<QAccessible::Event>{QAccessible::Focus});
    ImportTold::stop();
    QAccessibleEvent afterwards(madeButton, QAccessible::NameChanged);
    chain.sendFromTop(&afterwards);
    EXPECT_EQ(beneath, (QList<QAccessible::Event>{QAccessible::Focus, QAccessible::NameChanged}));
}
