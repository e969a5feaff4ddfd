#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class ElidedLabel;
class NameChip;
class QLabel;
class QToolButton;

// The second line of a backlog row: the item's project, its tag chips and the button of the menu
// that adds a tag, side by side. Where they do not all fit, nothing is clipped: the project is cut
// at its end with "…" (to half the line while tags follow it), the first chip that does not fit
// whole is cut at its end with "…" (its tooltip names the whole tag), and the chips after it give
// way to "+n", which counts them and names them in its tooltip.
class BacklogTagLine : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;
    // The space a chip leaves on each side of its text.
    static constexpr int kChipPadding = 6;

    explicit BacklogTagLine(QWidget *parent = nullptr);

    // The project's name, or none.
    void setProject(const std::optional<QString> &name);
    // The first `count` chips stand for the item's tags, in order (they are made as needed and
    // kept for an item with more); the caller names and binds each through chip().
    void setChipCount(qsizetype count);
    qsizetype chipCount() const { return m_count; }
    NameChip *chip(qsizetype index) const { return m_chips.at(index); }
    // The tag menu's button, the line's last part while it is not hidden.
    void setTagMenu(QToolButton *button);
    QLabel *moreTags() const { return m_more; }
    // Places the parts again at the line's width (after a chip's name changed, or the tag menu
    // was shown or hidden).
    void arrange();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kFolderWidth = 10;
    static constexpr int kFolderSpacing = 3;

    int projectWidth() const;
    int lineHeight() const;
    // The width of "+n" for `hidden` chips.
    int moreWidth(qsizetype hidden) const;

    QWidget *m_project = nullptr;
    ElidedLabel *m_projectName = nullptr;
    QList<NameChip *> m_chips;
    qsizetype m_count = 0;
    QLabel *m_more = nullptr;
    QToolButton *m_tagMenu = nullptr;
};
