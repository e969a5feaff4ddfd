#pragma once

#include <QDialog>

// A window-modal sheet for a screen that this version does not have yet: it names the screen and
// offers one way out.
class PlaceholderSheet : public QDialog
{
    Q_OBJECT
public:
    PlaceholderSheet(const QString &title, const QString &message, QWidget *parent);
};
