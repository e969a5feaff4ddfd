#pragma once

#include <QDialog>
#include <QWidget>

#include <functional>

class QAccessibleInterface;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RovingFocus;

// The onboarding introduction: five cards in a step list beside the selected card's detail, with
// "スキップ", "戻る" and the forward button. It keeps only the selected card; both ways out are
// handed to the presenter, which closes the sheet.
class OnboardingView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 520;
    static constexpr int kStepListWidth = 260;

    OnboardingView(std::function<void()> skip, std::function<void()> startPlanning, QWidget *parent = nullptr);
    // Qt's accessibility makes the objects of the step list and its rows through this factory,
    // which the application's hooks install (installAccessibilityHooks).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    int selectedCardID() const { return m_selectedCardID; }
    // Selects a card (clamped to the list) with the card-change animation.
    void select(int cardID);
    void back();
    // Advances one card, or on the last card calls `startPlanning` and stays.
    void forward();
    void skip();

    QPushButton *skipButton() const { return m_skip; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *forwardButton() const { return m_forward; }
    QWidget *stepIndicators() const { return m_indicators; }
    // How long the last card change animated, in milliseconds.
    int lastAnimationMs() const { return m_lastAnimationMs; }

    // A card as a screen reader is told it: its title, its place among the cards and its text
    // ("今日の計画は3件以下、ステップ 2 / 5。タイトルだけで…").
    static QString spokenCard(int cardID);

private:
    void showSelection();

    std::function<void()> m_skipAction;
    std::function<void()> m_startPlanning;
    int m_selectedCardID = 0;
    int m_lastAnimationMs = 0;
    // The card whose row a screen reader was last told is selected.
    int m_selectedOnBus = -1;
    QList<QWidget *> m_rows;
    // The step list is one Tab stop, on the card shown, moved with the arrow keys as a tab bar is.
    RovingFocus *m_stepFocus = nullptr;
    QWidget *m_steps = nullptr;
    QWidget *m_symbol = nullptr;
    QWidget *m_textBlock = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QWidget *m_indicators = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_forward = nullptr;
};

// The modal sheet around OnboardingView. The user leaves it only through the view's two actions:
// Escape skips, Return presses the forward button, and neither the window's close button nor
// the dialog's own reject closes it. The presenter closes it after `release()`.
class OnboardingSheet : public QDialog
{
    Q_OBJECT
public:
    OnboardingSheet(std::function<void()> skip, std::function<void()> startPlanning, QWidget *parent = nullptr);

    OnboardingView *view() const { return m_view; }
    // Lets the next close request through (the presenter's, once the user has left onboarding).
    void release() { m_released = true; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    OnboardingView *m_view;
    bool m_released = false;
};
