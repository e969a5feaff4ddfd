/*
 * Supplies the fixed wording that tells the user what a crash report carries and what stays out of
 * it. The same promise is spread over the introduction, the two lists and the footer, so a change
 * to one usually has to be carried into the others.
 */
#include "CrashReportPolicy.h"

namespace CrashReportPolicy {

QString title()
{
    return QStringLiteral("クラッシュレポートとプライバシー");
}

QString introduction()
{
    return QStringLiteral("Lumenrake は不具合の調査のために、クラッシュやフリーズが起きたときの技術情報だけを送ります。"
                          "タスク名・メモ・タグ名・プロジェクト名など、あなたが入力した記録の中身は一切送りません。");
}

QString sentTitle()
{
    return QStringLiteral("送る情報（不具合調査のため）");
}

QString sentSymbol()
{
    return QStringLiteral("checkmark.circle");
}

const QStringList &sentItems()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QStringList items{
        QStringLiteral("クラッシュ／フリーズのスタックトレース"),
        QStringLiteral("OS のバージョン"),
        QStringLiteral("Lumenrake のアプリバージョン・ビルド番号"),
        QStringLiteral("デバイスのモデル（例: ノートPC）"),
        QStringLiteral("発生した日時"),
        QStringLiteral("操作の流れ（並び替えなどの件数のみ。具体的な内容は含みません）"),
    };
    return items;
}

QString neverSentTitle()
{
    return QStringLiteral("送らない情報（あなたの記録）");
}

QString neverSentSymbol()
{
    return QStringLiteral("lock.circle");
}

const QStringList &neverSentItems()
{
    // The entry on personal details makes an exception for what users send themselves; `footer`
    // explains that case, so the two must agree.
    static const QStringList items{
        QStringLiteral("タスク名・タスクの内容"),
        QStringLiteral("メモの内容"),
        QStringLiteral("タグ名"),
        QStringLiteral("プロジェクト名"),
        QStringLiteral("あなたが入力したテキストや記録の中身"),
        QStringLiteral("メールアドレス・氏名などの個人を特定する情報（自分から送らない限り）"),
        QStringLiteral("IP アドレス"),
    };
    return items;
}

QString footer()
{
    return QStringLiteral("氏名やメールアドレスは、設定画面の「フィードバックを送る」で自分から入力したときだけ、"
                          "その内容と一緒に届きます。クラッシュレポートには含まれません。");
}

QString bullet()
{
    return QStringLiteral("\u2022");
}

} // namespace CrashReportPolicy
