#pragma once

#include <QWidget>

class QLabel;

// `ClassificationEmptyState`: what the detail table shows while there is no project (tag) at all: a
// symbol, the title and "上の入力欄から最初の項目を追加してください。", centred across the full width
// at the top of an area at least 180 high.
class ClassificationEmptyState : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 180;

    ClassificationEmptyState(const QString &title, const QString &icon, QWidget *parent = nullptr);

    QString title() const;
    QString description() const;
    const QString &icon() const { return m_icon; }

private:
    QString m_icon;
    QLabel *m_title;
    QLabel *m_description;
};
