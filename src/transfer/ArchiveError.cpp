/*
 * Turns an ArchiveError into the Japanese sentence shown to the user: description() takes a
 * fragment chosen by kind and wraps it with the byte offset and the key path, where there are any.
 */
#include "ArchiveError.h"

#include "model/ModelContext.h"

namespace {

// The fragments carry no closing "。", because description() may still put the byte offset after
// them.
QString reason(ArchiveError::Kind kind)
{
    using Kind = ArchiveError::Kind;
    // With no default label, compilers that check enum switches can warn when a new Kind lacks its
    // text.
    switch (kind) {
    case Kind::syntax: return QStringLiteral("JSONとして読めません");
    case Kind::truncated: return QStringLiteral("JSONが途中で終わっています");
    case Kind::invalidUtf8: return QStringLiteral("UTF-8として正しくない文字があります");
    case Kind::numberTooLarge: return QStringLiteral("数値が大きすぎます");
    case Kind::topLevelNotObject: return QStringLiteral("全体がJSONオブジェクトではありません");
    case Kind::missingKey: return QStringLiteral("必要なキーがありません");
    case Kind::nullValue: return QStringLiteral("必要な値が null です");
    case Kind::expectedObject: return QStringLiteral("オブジェクトではありません");
    case Kind::expectedArray: return QStringLiteral("配列ではありません");
    case Kind::expectedText: return QStringLiteral("文字列ではありません");
    case Kind::expectedInteger: return QStringLiteral("整数ではありません");
    case Kind::expectedNumber: return QStringLiteral("数値ではありません");
    case Kind::expectedBoolean: return QStringLiteral("true か false ではありません");
    case Kind::integerOutOfRange: return QStringLiteral("64ビット整数の範囲を超えています");
    case Kind::invalidUuid: return QStringLiteral("UUIDの形式ではありません");
    case Kind::invalidDate: return QStringLiteral("日時の形式ではありません（例: 2025-03-04T08:05:09Z）");
    case Kind::impossibleDate: return QStringLiteral("存在しない日時です");
    case Kind::duplicateKey: return QStringLiteral("同じキーが2回あります");
    case Kind::tooDeep: return QStringLiteral("入れ子が深すぎます");
    case Kind::nonFiniteNumber: return QStringLiteral("有限の数値ではないため、JSONで表せません");
    case Kind::dateOutOfRange: return QStringLiteral("0001年から9999年までの日時ではないため、JSONで表せません");
    case Kind::historyUnreadable: return ModelContext::historyUnreadableText();
    }
    // Reached only by a value outside the enumerators; the sentence then has no reason in it.
    return QString();
}

} // namespace

QString ArchiveError::description() const
{
    QString text = reason(kind);
    // Zero is a real offset and -1 means none: syntax at 12 gives "JSONとして読めません（12バイト目）。".
    if (byteOffset >= 0)
        text += QStringLiteral("（%1バイト目）").arg(byteOffset);
    text += u'。';
    // A missingKey at "version" reads "version: 必要なキーがありません。"; an empty path, meaning the whole
    // document, gets no stray ": " in front.
    return keyPath.isEmpty() ? text : keyPath + QStringLiteral(": ") + text;
}
