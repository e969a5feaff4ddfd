#pragma once

#include "kit/ui/SoftPanel.h"

class QLabel;
class QPushButton;

// A collapsible section on a panel: a header button (chevron, symbol, title and a count on the
// right) over a content widget that shows only while the section is open. Sections start closed.
// To a screen reader the header is a button that is expandable and says whether it is open.
class DisclosureSection : public SoftPanel
{
    Q_OBJECT
public:
    DisclosureSection(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    // Takes ownership of the content, shown below the header while open.
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    QPushButton *header() const { return m_header; }

    bool isExpanded() const;
    void setExpanded(bool expanded);
    void setCount(const QString &text);
    QString countText() const;

private:
    void syncExpanded();

    QPushButton *m_header = nullptr;
    QLabel *m_chevron = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_body = nullptr;
    bool m_expanded = false;
};
