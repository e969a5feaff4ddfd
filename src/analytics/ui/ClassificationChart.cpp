#include "ClassificationChart.h"

#include "kit/ui/AccessibleNaming.h"

QStringList ClassificationChart::markLines() const
{
    const QString description = accessibleDescription();
    return description.isEmpty() ? QStringList() : description.split(u'\n');
}

void ClassificationChart::setAccessibleTexts(const QString &label, const QStringList &lines)
{
    // The screen sets them on every refresh, and each set is told over the accessibility bus:
    // only a change is news to a screen reader.
    setAccessibleNameIfChanged(this, label);
    const QString description = lines.join(u'\n');
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
}

QString ClassificationChart::markLine(const QString &label, const QString &value)
{
    // A name from an import may hold line breaks; each mark keeps to its line.
    QString line = label + QStringLiteral(": ") + value;
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    return line;
}
