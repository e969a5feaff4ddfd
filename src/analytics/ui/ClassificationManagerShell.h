#pragma once

#include <QScrollArea>

#include <array>
#include <functional>
#include <vector>

class ClassificationChartSlot;
class ClassificationManager;
class CaptionNote;
class OverviewValue;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SegmentedControl;

// `ClassificationManagerShell`: the page both managers share, scrolling vertically: the header, the
// five overview tiles (with a note under them while the history cannot be read), the analysis
// section (only while an item exists: the period and metric pickers, the chart of the selected
// metric and, when the chart leaves items out, a note; no chart while the history cannot be read),
// on the tag manager the note on how tags are counted, the add section and the detail table's
// header. The rows of the table go into `tableContent()`, which the screen fills.
//
// Everything it shows comes from the screen's ClassificationManager; everything the user does in
// it goes there.
class ClassificationManagerShell : public QScrollArea
{
    Q_OBJECT
public:
    // `close`, when given, adds the button "閉じる" and the Escape key, both calling it.
    explicit ClassificationManagerShell(ClassificationManager &manager, std::function<void()> close = {},
                                        QWidget *parent = nullptr);

    QVBoxLayout *tableContent() const { return m_tableContent; }

    const std::array<OverviewValue *, 5> &tiles() const { return m_tiles; }
    QWidget *analysisSection() const { return m_analysis; }
    SegmentedControl *periodPicker() const { return m_period; }
    SegmentedControl *metricPicker() const { return m_metric; }
    ClassificationChartSlot *chartSlot() const { return m_chart; }
    CaptionNote *chartNote() const { return m_chartNote; }
    // Shown under the tiles while the period's figures need a history that cannot be read.
    CaptionNote *historyNote() const { return m_historyNote; }
    // Null on the project manager.
    CaptionNote *tagNote() const { return m_tagNote; }
    QLineEdit *addField() const { return m_addField; }
    QPushButton *addButton() const { return m_addButton; }
    // Null without a close action.
    QPushButton *closeButton() const { return m_closeButton; }

private:
    QWidget *buildHeader(std::function<void()> close);
    QWidget *buildOverview();
    QWidget *buildAnalysis();
    QWidget *buildAdd();
    QWidget *buildTable();
    void sync();
    void add();

    ClassificationManager &m_manager;
    std::array<OverviewValue *, 5> m_tiles{};
    QWidget *m_analysis = nullptr;
    SegmentedControl *m_period = nullptr;
    SegmentedControl *m_metric = nullptr;
    ClassificationChartSlot *m_chart = nullptr;
    CaptionNote *m_chartNote = nullptr;
    CaptionNote *m_historyNote = nullptr;
    CaptionNote *m_tagNote = nullptr;
    QLineEdit *m_addField = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QVBoxLayout *m_tableContent = nullptr;
};
