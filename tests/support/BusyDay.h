#pragma once

#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"
#include "support/EngineFixture.h"

#include <QList>
#include <QUuid>

#include <memory>

// A day as a busy user has it by late morning, so that every screen and sheet shows the texts and
// rows it has to find room for: a finished task and a running one, a paused big task, an interruption
// and a task taken off today, a meeting from the calendar, a routine, and behind them seven short tasks that would all have to leave
// today for the day to end by 18:00 (the replanning banner's seven candidates). Yesterday's review
// and a task carried over from it, projects, tags, a routine and backlog items fill the other
// destinations and the planning sheet. The review sheet gets all six tiles (there is a meeting) and
// a variance of several hours.
inline void fillABusyDay(EngineFixture &f)
{
    ModelContext &store = f.root->modelContext();
    auto *launch = store.insert(std::make_unique<ProjectItem>(QStringLiteral("新製品ローンチ")));
    store.insert(std::make_unique<ProjectItem>(QStringLiteral("社内業務")));
    auto *focus = store.insert(std::make_unique<TagItem>(QStringLiteral("集中")));
    auto *contact = store.insert(std::make_unique<TagItem>(QStringLiteral("連絡")));
    auto *routine = store.insert(
        std::make_unique<RoutineItem>(QStringLiteral("経費精算"), 15, RecurrenceType::daily, 2));

    // Yesterday: closed with a note, one task left over for today.
    auto *review = store.insert(std::make_unique<DayReview>(
        f.at(13, 0), QStringLiteral("午後の会議が延びて、資料作成が後ろにずれた。見積は少し長めに取る。"), 2, 300, 340,
        QStringLiteral("会議のあとの作業は30分多めに見積もる")));
    review->setClosedAt(f.at(13, 18, 30));
    TaskItem *leftOver = f.addTask(QStringLiteral("取引先への見積書の送付"), 30, 0, f.at(13, 9));
    leftOver->setStatus(TaskStatus::carriedOver);

    for (const auto &[title, minutes] : {std::pair{QStringLiteral("新しい提案資料の構成を考える"), 90},
                                         std::pair{QStringLiteral("チームの目標設定シートを更新する"), 30},
                                         std::pair{QStringLiteral("読みかけの技術書の第3章を読む"), 60}}) {
        store.insert(std::make_unique<BacklogItem>(title, QStringLiteral("来週までに一度目を通す"),
                                                   QStringLiteral("目次だけ書き出す"), minutes,
                                                   OptionalUuid(launch->id()), QList<QUuid>{focus->id()}));
    }

    f.startDay();
    TaskItem *mail = f.addTask(QStringLiteral("メール返信"), 10, 0);
    TaskItem *draft = f.addTask(QStringLiteral("企画書のドラフトを書く"), 45, 1);
    draft->setFirstAction(QStringLiteral("見出しだけ並べる"));
    draft->setTagIDs({focus->id(), contact->id()});
    TaskItem *quarter = f.addTask(QStringLiteral("四半期の振り返り資料をまとめる"), 330, 2);
    TaskItem *meeting = f.addTask(QStringLiteral("チーム定例"), 60, 3, {}, TaskSource::calendar);
    meeting->setScheduledStartAt(f.at(14, 14));
    meeting->setScheduledEndAt(f.at(14, 15));
    meeting->setCalendarName(QStringLiteral("仕事"));
    TaskItem *expenses = f.addTask(QStringLiteral("経費精算"), 15, 4, {}, TaskSource::routine);
    expenses->setRoutineId(routine->id());
    const std::pair<QString, int> candidates[] = {
        {QStringLiteral("資料のレビュー"), 60},
        {QStringLiteral("週次レポートの作成"), 60},
        {QStringLiteral("顧客への提案メールを送る"), 45},
        {QStringLiteral("デザイン案へのフィードバックをまとめる"), 60},
        {QStringLiteral("来月の予算案を見直す"), 60},
        {QStringLiteral("採用面接の準備"), 45},
        {QStringLiteral("議事録の清書と共有"), 30},
    };
    double order = 5;
    for (const auto &[title, minutes] : candidates)
        f.addTask(title, minutes, order++);

    f.root->execution().start(mail);
    f.tick(8 * 60);
    f.root->execution().complete(mail);
    f.root->execution().start(quarter);
    f.tick(25 * 60);
    f.root->execution().stop(quarter);
    // A phone call taken in between, and a task taken off today.
    TaskItem *call = f.addTask(QStringLiteral("取引先からの電話対応"), 10, 12, {}, TaskSource::interruption);
    f.root->execution().start(call);
    f.tick(6 * 60);
    f.root->execution().complete(call);
    TaskItem *dropped = f.addTask(QStringLiteral("古い資料の整理"), 20, 13);
    dropped->setStatus(TaskStatus::removedFromToday);
    f.root->execution().start(draft);
    f.tick(12 * 60 + 5);
    EXPECT_TRUE(f.root->day().saveChanges(QStringLiteral("test")));
}

// Today's review closed: the day buttons show "保存済み" and "今日の記録を見る", the widest form.
inline void closeTheDay(EngineFixture &f)
{
    auto review = std::make_unique<DayReview>(f.root->day().now(), QString(), 0, 0, 0, QString());
    review->setClosedAt(f.clock.current());
    f.root->modelContext().insert(std::move(review));
}
