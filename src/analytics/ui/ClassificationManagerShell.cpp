/*
 * Builds a scrolling page once, section by section, and afterwards only refreshes it. The
 * constructor runs the build methods, which leave pointers to their widgets in members, then
 * connects the manager's changed signal to sync() and calls it for the first fill. Input runs the
 * other way: the pickers, the add field and the add button call the manager, and the page follows
 * through changed and sync() rather than being updated by the handlers. sync() uses most of those
 * members without a null check, so the sections must exist before it first runs.
 */
#include "ClassificationManagerShell.h"

#include "AnalysisRow.h"
#include "ClassificationChartSlot.h"
#include "ClassificationWidgets.h"

#include "analytics/ClassificationManager.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SegmentedControl.h"
#include "kit/ui/TextAndColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

using namespace ClassificationPresentation;

namespace {

constexpr int kPageInset = 24;
constexpr int kPageSpacing = 20;
constexpr int kPeriodPickerMaximumWidth = 260;

} // namespace

ClassificationManagerShell::ClassificationManagerShell(ClassificationManager &manager, std::function<void()> close,
                                                       QWidget *parent)
    : QScrollArea(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("classificationManager"));
    setFocusPolicy(Qt::NoFocus); // its fields and buttons take the focus themselves
    setFrameShape(QFrame::NoFrame);
    // The page takes the width of the viewport. With the horizontal bar off there is no bar to
    // reach content that is wider, so a new section has to be able to shrink, as the wrapping
    // subtitle does.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("classificationManager.page"));
    page->setAutoFillBackground(true);
    // The automatic background fill paints with the palette's Window role, so that is where the
    // page colour goes.
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    page->setPalette(palette);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(kPageInset, kPageInset, kPageInset, kPageInset);
    layout->setSpacing(kPageSpacing);
    // The order of these calls is the order of the sections down the page.
    layout->addWidget(buildHeader(std::move(close)));
    layout->addWidget(buildOverview());
    layout->addWidget(buildAnalysis());
    // For other kinds m_tagNote stays null, which is why sync() tests it before use.
    if (manager.kind() == ClassificationKind::tag) {
        m_tagNote = new CaptionNote(tagAggregationNote(), QStringLiteral("info.circle"), page);
        m_tagNote->setObjectName(QStringLiteral("analysis.tagNote"));
        layout->addWidget(m_tagNote);
    }
    layout->addWidget(buildAdd());
    layout->addWidget(buildTable());
    layout->addStretch();
    // The scroll area takes ownership of the page here. QScrollArea expects the page's layout to
    // be installed before this call, so sections are added above it.
    setWidget(page);

    connect(&manager, &ClassificationManager::changed, this, &ClassificationManagerShell::sync);
    // The signal only reports later changes; without this call the tiles, pickers and notes would
    // stay unfilled until the first one.
    sync();
}

QWidget *ClassificationManagerShell::buildHeader(std::function<void()> close)
{
    const ScreenTexts &texts = m_manager.texts();
    auto *header = new QWidget(this);
    auto *row = flushRow(header);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    const QFont titleFont = AppFonts::font(TextStyle::title2, QFont::DemiBold);
    auto *icon = new QLabel(header);
    // The symbol is sized to the line height of the title's font, so the two keep matching if the
    // text style changes.
    setSymbol(icon, texts.icon, QFontMetrics(titleFont).height(), AppTheme::primaryText());
    auto *title = new QLabel(texts.title, header);
    title->setObjectName(QStringLiteral("classificationManager.title"));
    title->setFont(titleFont);
    setTextColor(title, AppTheme::primaryText());
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    auto *subtitle = new QLabel(texts.subtitle, header);
    subtitle->setWordWrap(true);
    subtitle->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(subtitle, AppTheme::secondaryText());
    lines->addLayout(titleRow);
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    // An empty std::function tests false, and then neither the button nor the Escape shortcut is
    // made.
    if (close) {
        m_closeButton = new QPushButton(QStringLiteral("閉じる"), header);
        m_closeButton->setObjectName(QStringLiteral("classificationManager.close"));
        m_closeButton->setAutoDefault(false);
        // The connection stores its own copy of the function, as does the shortcut's below, so
        // both still work after this parameter is gone.
        connect(m_closeButton, &QPushButton::clicked, this, close);
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        // Escape acts only while the focus is on this page or a widget inside it. The page itself
        // takes no focus, so the children have to be included.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, close);
        row->addWidget(m_closeButton, 0, Qt::AlignTop);
    }
    return header;
}

QWidget *ClassificationManagerShell::buildOverview()
{
    auto *section = new QWidget(this);
    auto *layout = flushColumn(section, 10);
    layout->addWidget(classificationSectionTitle(QStringLiteral("概要"), QStringLiteral("sum"), section));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    // The number of tiles is fixed by the size of m_tiles, and the equal stretch gives them equal
    // shares of the row. They are still blank here; sync() sets their titles and values.
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i] = new OverviewValue(section);
        m_tiles[i]->setObjectName(QStringLiteral("overview.tile%1").arg(i));
        tiles->addWidget(m_tiles[i], 1);
    }
    layout->addLayout(tiles);
    m_historyNote = new CaptionNote(QString(), QStringLiteral("info.circle"), section);
    m_historyNote->setObjectName(QStringLiteral("overview.historyNote"));
    layout->addWidget(m_historyNote);
    return section;
}

QWidget *ClassificationManagerShell::buildAnalysis()
{
    auto *section = new RoundedBox(AppTheme::subtlePanel(), 8, 14, this);
    section->setObjectName(QStringLiteral("analysis.section"));
    // Kept so that sync() can hide the whole box, pickers and chart included, with one call.
    m_analysis = section;
    QVBoxLayout *layout = section->contentLayout();
    layout->setSpacing(12);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->addWidget(classificationSectionTitle(QStringLiteral("分類を比較"), QStringLiteral("chart.bar.xaxis"), section),
                   1);
    m_period = new SegmentedControl(QStringLiteral("期間"), section);
    m_period->setObjectName(QStringLiteral("analysis.period"));
    m_period->setHint(QStringLiteral("分析対象にする期間を切り替えます"));
    QStringList periods;
    // The segments are added in the order of allCases. Both the handler below and sync() convert
    // between a segment's index and a period by that order, so it must not differ here.
    for (const ClassificationPeriod period : ClassificationPeriods::allCases)
        periods << periodLabel(period);
    m_period->setSegments(periods);
    // Title and picker have the same stretch, so in a row 700 wide the picker would get about 350.
    // The cap holds it at 260 and leaves the rest to the title.
    m_period->setMaximumWidth(kPeriodPickerMaximumWidth);
    connect(m_period, &SegmentedControl::activated, this,
            [this](int index) { m_manager.setPeriod(ClassificationPeriods::allCases[size_t(index)]); });
    top->addWidget(m_period, 1);
    controls->addLayout(top);

    m_metric = new SegmentedControl(QStringLiteral("表示する指標"), section);
    m_metric->setObjectName(QStringLiteral("analysis.metric"));
    m_metric->setHint(QStringLiteral("分析軸に応じたグラフを切り替えます"));
    QStringList metrics;
    for (const ClassificationMetric metric : availableMetrics(m_manager.kind()))
        metrics << metricTitle(metric);
    m_metric->setSegments(metrics);
    // The list is asked for again by kind instead of being captured. The index fits because the
    // segments were made from the same call with the same kind.
    connect(m_metric, &SegmentedControl::activated, this,
            [this](int index) { m_manager.setMetric(availableMetrics(m_manager.kind())[size_t(index)]); });
    controls->addWidget(m_metric);
    layout->addLayout(controls);

    m_chart = new ClassificationChartSlot(section);
    m_chart->setObjectName(QStringLiteral("analysis.chart"));
    layout->addWidget(m_chart);
    // Starts without text or symbol; sync() supplies the text and hides the note when there is
    // none.
    m_chartNote = new CaptionNote(QString(), QString(), section);
    m_chartNote->setObjectName(QStringLiteral("analysis.note"));
    layout->addWidget(m_chartNote);
    return section;
}

QWidget *ClassificationManagerShell::buildAdd()
{
    auto *section = new QWidget(this);
    auto *layout = flushColumn(section, 10);
    layout->addWidget(classificationSectionTitle(QStringLiteral("追加"), QStringLiteral("plus.circle"), section));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_addField = new QLineEdit(section);
    m_addField->setObjectName(QStringLiteral("add.field"));
    m_addField->setPlaceholderText(m_manager.texts().addTitle);
    m_addField->setAccessibleName(m_manager.texts().addTitle);
    m_addField->setStyleSheet(InspectorStyle::textFieldStyleSheet());
    // textEdited is emitted for the user's typing but not for setText(), so when sync() writes the
    // field the text is not sent back to the manager.
    connect(m_addField, &QLineEdit::textEdited, &m_manager, &ClassificationManager::setNewName);
    // Return reaches the field even while the add button is disabled, so the same canAdd()
    // condition has to be checked here.
    connect(m_addField, &QLineEdit::returnPressed, this, [this] {
        if (m_manager.canAdd())
            add();
    });
    m_addButton = new QPushButton(QStringLiteral("追加"), section);
    m_addButton->setObjectName(QStringLiteral("add.button"));
    // In a dialog an auto-default button also responds to Return; switched off, Return in the
    // field is left to the handler above.
    m_addButton->setAutoDefault(false);
    styleButton(m_addButton, ButtonLook::prominent, ControlSize::regular);
    connect(m_addButton, &QPushButton::clicked, this, &ClassificationManagerShell::add);
    row->addWidget(m_addField, 1);
    row->addWidget(m_addButton);
    layout->addLayout(row);
    return section;
}

// Builds the headings and an empty container for the rows. The headings take their padding and
// spacing from AnalysisRow so that they line up with the rows below; changing one side alone would
// shift the columns.
QWidget *ClassificationManagerShell::buildTable()
{
    auto *section = new QWidget(this);
    auto *layout = flushColumn(section, 10);
    layout->addWidget(
        classificationSectionTitle(QStringLiteral("詳細"), QStringLiteral("list.bullet.rectangle"), section));
    auto *header = new QWidget(section);
    header->setObjectName(QStringLiteral("table.header"));
    auto *columns = new QHBoxLayout(header);
    columns->setContentsMargins(AnalysisRow::kPadding, 0, AnalysisRow::kPadding, 0);
    columns->setSpacing(AnalysisRow::kSpacing);
    const QFont font = AppFonts::font(TextStyle::caption, QFont::DemiBold);
    // A width of 0 marks the column that stretches, here the name, which keeps the default
    // alignment. A positive width gives a fixed, centred column.
    auto addColumn = [&](const QString &text, int width) {
        auto *label = new QLabel(text, header);
        label->setFont(font);
        setTextColor(label, AppTheme::secondaryText());
        if (width > 0) {
            label->setFixedWidth(width);
            label->setAlignment(Qt::AlignCenter);
            columns->addWidget(label);
        } else {
            columns->addWidget(label, 1);
        }
    };
    addColumn(QStringLiteral("名前"), 0);
    for (const TableColumn &c : kTableColumns)
        addColumn(QString::fromUtf16(c.title), c.width);
    layout->addWidget(header);
    auto *rows = new QWidget(section);
    rows->setObjectName(QStringLiteral("table.rows"));
    // This layout is what tableContent() hands out. Its parent widget is the rows container, which
    // is also the parent for widgets put into the table.
    m_tableContent = flushColumn(rows, 8);
    layout->addWidget(rows);
    return section;
}

// Reached from the button and from Return. No name is passed, because the manager already holds
// the typed one from setNewName(). An empty result means nothing was added, so nothing is
// announced.
void ClassificationManagerShell::add()
{
    // The field empties and the new row may be out of view: nothing else says it was added.
    if (const std::optional<QString> added = m_manager.add())
        announceAdded(this, *added);
}

void ClassificationManagerShell::sync()
{
    // Tiles are matched by position, so the manager's list must not be longer than the five
    // widgets in m_tiles.
    const auto tiles = m_manager.overviewTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
        m_tiles[i]->setContent(tiles[i].title, tiles[i].value);

    // The presence of this note also decides about the chart further down: while it is set, the
    // chart and its own note are hidden.
    const std::optional<QString> historyNote = m_manager.historyNote();
    m_historyNote->label()->setText(historyNote.value_or(QString()));
    m_historyNote->setVisible(historyNote.has_value());

    const bool analysing = !m_manager.items().empty();
    m_analysis->setVisible(analysing);
    if (m_tagNote)
        m_tagNote->setVisible(analysing);
    // The picker wants a position, so the period is looked up in the list its segments came from:
    // the second entry gives index 1. A period not in that list would give an index one past the
    // last segment. The metric below works the same way.
    const auto period = std::find(ClassificationPeriods::allCases.begin(), ClassificationPeriods::allCases.end(),
                                  m_manager.period());
    m_period->setCurrentIndex(int(period - ClassificationPeriods::allCases.begin()));
    const std::vector<ClassificationMetric> metrics = availableMetrics(m_manager.kind());
    m_metric->setCurrentIndex(int(std::find(metrics.begin(), metrics.end(), m_manager.metric()) - metrics.begin()));
    // Without the history's figures there is nothing to chart; the pickers stay, so that a period
    // of recent days can still be chosen.
    m_chart->setVisible(!historyNote);
    // The chart data is requested only when the chart can be seen. In the other cases the slot is
    // left as it was, hidden itself or inside the hidden section.
    if (analysing && !historyNote)
        m_chart->showChart(m_manager.metric(), m_manager.chartData());
    const std::optional<QString> note = historyNote ? std::nullopt : m_manager.chartNote();
    m_chartNote->label()->setText(note.value_or(QString()));
    m_chartNote->setVisible(note.has_value());

    // While the user types, the two texts normally agree and the field is left alone; setText()
    // would move the cursor to the end in the middle of an edit. They differ when the manager has
    // changed the name itself, as when it empties after an add.
    if (m_addField->text() != m_manager.newName())
        m_addField->setText(m_manager.newName());
    m_addButton->setEnabled(m_manager.canAdd());
}
