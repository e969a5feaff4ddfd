#include "kit/ui/QtInternals.h"
#include "support/QtInternalsWarnings.h"
#include "support/Waits.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// The widgets' side of what the application counts on in Qt's internals; the accessibility
// bridge's side is tested against a real bridge (tests/app/shell/desktop/QtBridgeTest.cpp).
namespace {

// A label lays its text out in a text control of its own once its text can be selected (or is
// rich text), and that is the control whose reports are cut off; a plain label has none, and that
// is no fault.
TEST(QtInternalsTest, ALabelWithSelectableTextHasATextLayoutToQuiet)
{
    struct Case
    {
        const char *name;
        Qt::TextInteractionFlags flags;
        QString text;
        bool hasLayout;
    };
    for (const Case &c : {Case{"selectable", Qt::TextSelectableByMouse, QStringLiteral("保存しました"), true},
                          Case{"selectable by keys", Qt::TextSelectableByKeyboard, QStringLiteral("保存"), true},
                          Case{"rich text", Qt::NoTextInteraction, QStringLiteral("<b>保存</b>"), true},
                          Case{"plain", Qt::NoTextInteraction, QStringLiteral("保存しました"), false}}) {
        SCOPED_TRACE(c.name);
        QtInternalsWarnings warnings;
        QLabel label;
        label.setTextFormat(Qt::AutoText);
        label.setTextInteractionFlags(c.flags);
        label.setText(c.text);
        EXPECT_EQ(QtInternals::quietLabelTextLayout(&label), c.hasLayout);
        EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
    }
}

// Qt gives a tool bar a button for the actions it has no room for, shown once they do not fit.
TEST(QtInternalsTest, AToolBarHasAButtonForTheActionsThatDoNotFit)
{
    QtInternalsWarnings warnings;
    QToolBar toolbar;
    for (int i = 0; i < 12; ++i)
        toolbar.addAction(QStringLiteral("操作%1").arg(i));
    toolbar.resize(60, 40);
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar, kHangGuardMs));
    QToolButton *more = QtInternals::toolBarOverflowButton(&toolbar);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->parentWidget(), &toolbar);
    EXPECT_TRUE(QTest::qWaitFor([more] { return more->isVisible(); }, kHangGuardMs));
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// Disabled as its container would disable it, a widget comes back with its container; one that
// its window then disables itself stays disabled, and says so.
TEST(QtInternalsTest, AWidgetDisabledAsByItsContainerKeepsItsOwnRequestApart)
{
    QtInternalsWarnings warnings;
    QWidget container;
    auto *control = new QWidget(&container);
    auto *other = new QWidget(&container);

    QtInternals::disableAsItsContainerWould(control);
    EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(QtInternals::disabledByItsOwnRequest(control));
    container.setEnabled(false);
    container.setEnabled(true);
    EXPECT_TRUE(control->isEnabled()) << "it came back with its container";

    QtInternals::disableAsItsContainerWould(control);
    QtInternals::disableAsItsContainerWould(other);
    other->setEnabled(false);
    EXPECT_FALSE(QtInternals::disabledByItsOwnRequest(control));
    EXPECT_TRUE(QtInternals::disabledByItsOwnRequest(other));
    container.setEnabled(false);
    container.setEnabled(true);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(other->isEnabled()) << "its own request outlasts its container's";
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

// A shown menu without a parent widget, and a picker's list, name the application as their parent:
// the application lists each while it is shown, after the windows Qt lists, at the index it
// answers for it, and no longer once it has closed.
TEST(QtInternalsTest, TheApplicationListsItsShownPopupsAfterItsWindows)
{
    QtInternalsWarnings warnings;
    QtInternals::listShownPopupsAmongTheApplicationsChildren();
    QWidget window;
    auto *picker = new QComboBox(&window);
    picker->addItems({QStringLiteral("毎日"), QStringLiteral("平日")});
    window.resize(200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    QMenu menu;
    menu.setAccessibleName(QStringLiteral("「経費精算」の操作"));
    menu.addAction(QStringLiteral("開始"));

    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_TRUE(application);
    QAccessibleInterface *windowObject = QAccessible::queryAccessibleInterface(&window);
    const int windows = application->childCount();
    const int windowIndex = application->indexOfChild(windowObject);
    ASSERT_GE(windowIndex, 0) << "the windows Qt lists";
    EXPECT_EQ(application->child(windowIndex), windowObject);

    struct Case
    {
        const char *name;
        QWidget *popup;
        std::function<void()> show;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"a menu", &menu, [&] { menu.popup(window.mapToGlobal(QPoint(10, 10))); }, [&] { menu.close(); }},
        {"a picker's list", picker->view()->window(), [picker] { picker->showPopup(); },
         [picker] { picker->hidePopup(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(c.popup);
        ASSERT_TRUE(popup);
        EXPECT_EQ(application->indexOfChild(popup), -1) << "not shown";
        c.show();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return c.popup->isVisible(); }, kHangGuardMs));
        EXPECT_EQ(popup->parent(), application);
        EXPECT_EQ(application->childCount(), windows + 1);
        EXPECT_EQ(application->indexOfChild(popup), windows);
        EXPECT_EQ(application->child(windows), popup);
        EXPECT_EQ(application->indexOfChild(windowObject), windowIndex) << "the windows keep their places";
        c.close();
        ASSERT_TRUE(QTest::qWaitFor([&c] { return !c.popup->isVisible(); }, kHangGuardMs));
        EXPECT_EQ(application->childCount(), windows);
        EXPECT_EQ(application->indexOfChild(popup), -1) << "closed";
    }
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();
}

namespace {

// A proxy style that notes the widgets whose focus rectangle it is asked for.
class FocusRectangleRequests : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    mutable QSet<const QWidget *> askedFor;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override
    {
        if (element == PE_FrameFocusRect)
            askedFor << widget;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// A proxy wrapped around Fusion, with another proxy around it (the application's style around the
// focus mark's), is asked for the focus rectangle of each focused control that has one drawn:
// Fusion asks the outermost style, which passes it on, and so does the style a style sheet puts
// around them for a push button it draws. A proxy off that chain is not asked, and the check says
// so.
TEST(QtInternalsTest, FusionAsksTheStylesAroundItForTheFocusRectangle)
{
    QtInternalsWarnings warnings;
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    ASSERT_TRUE(fusion);
    auto *requests = new FocusRectangleRequests(fusion);
    QProxyStyle outer(requests);
    EXPECT_TRUE(QtInternals::drawsFocusRectanglesThrough(fusion, requests));
    EXPECT_TRUE(warnings.said().isEmpty()) << warnings.said().join(u'\n').toStdString();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *link = new QPushButton(QStringLiteral("すべて表示"));
    link->setFlat(true);
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("経費精算"), QStringLiteral("週次レビュー")});
    list->setCurrentRow(0);
    const QList<QWidget *> controls{new QCheckBox(QStringLiteral("毎日")), new QRadioButton(QStringLiteral("平日")),
                                    link, list};
    for (QWidget *control : controls) {
        control->setStyle(&outer);
        layout->addWidget(control);
    }
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #00286e; }"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->metaObject()->className());
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        requests->askedFor.clear();
        control->grab();
        EXPECT_TRUE(requests->askedFor.contains(control));
    }

    QProxyStyle offTheChain(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_FALSE(QtInternals::drawsFocusRectanglesThrough(fusion, &offTheChain));
    EXPECT_EQ(warnings.said().size(), 1);
}

} // namespace
