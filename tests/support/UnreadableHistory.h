#pragma once

#include <QString>

#include <sqlite3.h>

#include <gtest/gtest.h>

// Takes a table of a store away from under the contexts that have it open, as another program
// might, and puts it back when it goes (or at restore()). With the time entries away, a context
// opened over the recent part of the store cannot read its history, while tasks are still saved
// where they were, so a test can see whether an operation wrote anything.
class TableAway
{
public:
    TableAway(QString path, QString table)
        : m_path(std::move(path))
        , m_table(std::move(table))
    {
        rename(m_table, away());
    }
    ~TableAway() { restore(); }
    TableAway(const TableAway &) = delete;
    TableAway &operator=(const TableAway &) = delete;

    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        rename(away(), m_table);
    }

private:
    QString away() const { return m_table + QStringLiteral("Away"); }

    void rename(const QString &from, const QString &to) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to).toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    QString m_path;
    QString m_table;
    bool m_restored = false;
};
