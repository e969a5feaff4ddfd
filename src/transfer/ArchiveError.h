#pragma once

#include <QString>

// Why an archive could not be read or written, and where: the key path of the value at fault
// ("tasks[3].plannedDate", "version"; empty for the document as a whole).
struct ArchiveError
{
    enum class Kind {
        // The text is not JSON.
        syntax,
        truncated,
        invalidUtf8,
        numberTooLarge,
        // JSON, but not an archive.
        topLevelNotObject,
        missingKey,
        nullValue,
        expectedObject,
        expectedArray,
        expectedText,
        expectedInteger,
        expectedNumber,
        expectedBoolean,
        integerOutOfRange,
        invalidUuid,
        invalidDate,
        impossibleDate,
        duplicateKey,
        tooDeep,
        // A value the archive has no form for (reading and writing).
        nonFiniteNumber,
        dateOutOfRange,
        // Writing: the stored history could not be read, so an archive would hold only part of it.
        historyUnreadable,
    };

    Kind kind = Kind::syntax;
    QString keyPath;
    // The byte offset at which the JSON parser stopped, for the kinds about the text itself.
    qint64 byteOffset = -1;

    // A Japanese sentence for the user: the key path, then what is wrong there.
    QString description() const;
};
