/*
 * Builds the sheet that edits one closed review: the day and the two buttons above two labelled
 * text fields. The review is read only during construction and no reference to it is kept, so it
 * need not outlive the call. Edits live in the fields until the save button emits saved() with
 * both texts; storing them is up to the receiver.
 */
#include "review/ui/ReviewDraftEditor.h"

#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/TextAndColor.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "review/ReviewHistoryPresenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReviewDraftEditor::ReviewDraftEditor(const DayReview &review, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("reviewDraftEditor"));
    setWindowTitle(QStringLiteral("ふりかえりを編集"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, AppTheme::background());
    setPalette(p);

    auto *column = flushColumn(this, 0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 20, 20);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(3);
    auto *title = new QLabel(QStringLiteral("ふりかえりを編集"), header);
    title->setFont(AppFonts::font(TextStyle::title3, QFont::DemiBold));
    auto *day = new QLabel(ReviewHistoryPresenter::longDayText(review.date(), UserCalendar::current()), header);
    day->setObjectName(QStringLiteral("reviewDraftEditor.day"));
    day->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(day, AppTheme::secondaryText());
    titles->addWidget(title);
    titles->addWidget(day);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), header);
    m_cancel->setObjectName(QStringLiteral("reviewDraftEditor.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("キャンセル"));
    // Push buttons in a dialog are auto-default, and one that holds the focus would take Return.
    // With this off, Return on the focused cancel button goes to the default button, which is
    // save.
    m_cancel->setAutoDefault(false);
    styleButton(m_cancel, ButtonLook::bordered, ControlSize::regular);
    m_save = new QPushButton(QStringLiteral("変更を保存"), header);
    m_save->setObjectName(QStringLiteral("reviewDraftEditor.save"));
    m_save->setAccessibleName(QStringLiteral("変更を保存"));
    m_save->setDefault(true);
    styleButton(m_save, ButtonLook::prominent, ControlSize::regular);
    headerRow->addWidget(m_cancel);
    headerRow->addWidget(m_save);
    column->addWidget(header);
    column->addWidget(makeDivider(Qt::Horizontal, this));

    auto *form = new QWidget(this);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(20, 16, 20, 20);
    formColumn->setSpacing(14);
    // addSection() appends to the form's layout, so the order of these two calls is the order on
    // screen and, as Qt chains focus by creation, the Tab order.
    m_reviewText = addSection(QStringLiteral("この日にわかったこと"), review.reviewText(),
                              QStringLiteral("reviewDraftEditor.reviewText"), form);
    m_varianceSummary = addSection(QStringLiteral("見積と実績の差"), review.varianceSummary(),
                                   QStringLiteral("reviewDraftEditor.varianceSummary"), form);
    // The stretch gives the form all the height left under the header and the divider.
    column->addWidget(form, 1);

    // Escape rejects through QDialog; the cancel button does the same.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Emitted before accept(), so a directly connected receiver has run by the time the dialog
        // finishes. Both notes are sent whether or not they were changed.
        Q_EMIT saved(m_reviewText->toPlainText(), m_varianceSummary->toPlainText());
        accept();
    });
    // The buttons were created first and so precede the notes in the focus chain; setting the
    // focus here lets typing start in the first note.
    m_reviewText->setFocus();
}

QPlainTextEdit *ReviewDraftEditor::addSection(const QString &title, const QString &text, const QString &name,
                                              QWidget *form)
{
    // The title serves twice, as the visible label and as the editor's accessible name, so the two
    // cannot drift apart.
    auto *label = new QLabel(title, form);
    label->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    auto *editor = new QPlainTextEdit(form);
    editor->setObjectName(name);
    editor->setAccessibleName(title);
    // Return and Enter stay inside the note (QPlainTextEdit takes them), so they never reach the
    // dialog's default button.
    editor->setTabChangesFocus(true);
    editor->setPlainText(text);
    editor->setMinimumHeight(110);
    // The frame the style draws is one pixel, and the text's area covers whatever the style adds
    // inside it: the focus is drawn as the field's edge instead.
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; padding: 1px; }")
                              .arg(AppTheme::styleSheetColor(ThemeColor::border))
                          + focusBorderRule(QStringLiteral("QPlainTextEdit:focus"), QStringLiteral("0px")));
    label->setBuddy(editor);
    // The cast is unchecked: the form must already have its QVBoxLayout, which the constructor
    // installs before the first call.
    auto *layout = static_cast<QVBoxLayout *>(form->layout());
    layout->addWidget(label);
    // Both editors get the same stretch, so they share the spare height equally, while the labels
    // keep their own.
    layout->addWidget(editor, 1);
    return editor;
}
