/*
 * Builds a window-modal dialog from a heading, a wrapped message and a close button, with its
 * widgets owned by the dialog, so that the caller has just the dialog itself to open and dispose
 * of.
 */
#include "PlaceholderSheet.h"

#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/Widgets.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderSheet::PlaceholderSheet(const QString &title, const QString &message, QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, this);
    heading->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    auto *body = new QLabel(message, this);
    body->setWordWrap(true);
    setTextColor(body, AppTheme::secondaryText());
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(this);
    // The reject role makes the box emit rejected(), so the button ends the dialog through
    // reject(), as Escape does.
    auto *close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("sheet.close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
