#pragma once

#include <QWidget>

class QLabel;

// The standard placeholder of an empty list or a missing selection: a symbol, a title and an
// optional description, centred in all the space it is given. Texts are plain and wrap.
class ContentUnavailableView : public QWidget
{
    Q_OBJECT
public:
    ContentUnavailableView(const QString &symbol, const QString &title, const QString &description = {},
                           QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QString description() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *descriptionLabel() const { return m_description; }

private:
    QLabel *m_title;
    QLabel *m_description;
};
