"""An archive for a scenario to import (written to "@import@"): tasks planned yesterday and never
started, which the import carries onto today, as a morning's first launch does; and three earlier
days on which a task of a title took some minutes, from which today's task of that title (planned
with an estimate of 25) gets a suggested estimate."""

import datetime
import json
import uuid


def utc_text(moment):
    return moment.astimezone(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def local_day(days_ago, hour, minute=0, today=None):
    """`hour`:`minute` of the day `days_ago` before today, in the local zone."""
    today = today or datetime.date.today()
    return datetime.datetime.combine(today - datetime.timedelta(days=days_ago), datetime.time(hour, minute)).astimezone()


class Archive:
    def __init__(self, now=None, today=None):
        self.now = now or datetime.datetime.now(datetime.timezone.utc)
        self.today = today
        self.tasks = []

    def task(self, title, estimate, status, source, planned, seconds_worked):
        now = utc_text(self.now)
        planned_text = utc_text(planned)
        task = {"id": str(uuid.uuid4()).upper(), "title": title, "note": "", "firstAction": "",
                "varianceComment": "", "estimatedMinutes": estimate, "actualMinutes": seconds_worked // 60,
                "statusRaw": status, "sourceRaw": source, "hasStarted": seconds_worked != 0,
                "plannedDate": planned_text, "sortOrder": len(self.tasks), "createdAt": now, "updatedAt": now}
        if seconds_worked:
            task.update(actualSeconds=seconds_worked, startedAt=planned_text, completedAt=planned_text)
        self.tasks.append(task)

    def carried(self, *titles):
        """Tasks planned yesterday at 10:00 and never started."""
        for title in titles:
            self.task(title, 25, "planned", "planned", local_day(1, 10, today=self.today), 0)

    def history(self, title, minutes):
        """A task of `title` that took `minutes` on each of the three days before yesterday, and one
        planned for today at 23:00."""
        for days in (2, 3, 4):
            self.task(title, 25, "completed", "planned", local_day(days, 10, today=self.today), minutes * 60)
        self.task(title, 25, "planned", "planned", local_day(0, 23, today=self.today), 0)

    def text(self):
        return json.dumps({"entries": [], "exportedAt": utc_text(self.now), "plans": [], "reviews": [],
                           "routines": [], "tasks": self.tasks, "version": 1}, ensure_ascii=False, indent=1)
