#include "ClassificationChart.h"

QStringList ClassificationChart::markLines() const
{
    const QString description = accessibleDescription();
    return description.isEmpty() ? QStringList() : description.split(u'\n');
}

void ClassificationChart::setAccessibleTexts(const QString &label, const QStringList &lines)
{
    setAccessibleName(label);
    setAccessibleDescription(lines.join(u'\n'));
}

QString ClassificationChart::markLine(const QString &label, const QString &value)
{
    // A name from an import may hold line breaks; each mark keeps to its line.
    QString line = label + QStringLiteral(": ") + value;
    line.replace(u'\n', u' ');
    line.replace(u'\r', u' ');
    return line;
}
