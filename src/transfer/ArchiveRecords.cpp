/*
 * Generates the bodies of fromModel() and applyTo() for the eight record kinds by expanding each
 * field list twice: once into assignments from the model's accessors, once into calls of its
 * setters. These bodies need the complete model classes, which the records header only
 * forward-declares.
 */
#include "ArchiveRecords.h"

#include "model/BacklogItem.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"

#define LUMENRAKE_ARCHIVE_FIELD_FROM_MODEL(Type, key, source, write) record.key = model.source;
// The write expressions in the lists refer to the value as v, and the braces give each field its
// own v, so the setter calls can follow one another in one function. A field itself named v or
// model would clash with the local names.
#define LUMENRAKE_ARCHIVE_FIELD_APPLY(Type, key, source, write) \
    {                                                           \
        const auto &v = key;                                    \
        model.write;                                            \
    }

#define LUMENRAKE_ARCHIVE_FROM_MODEL(Name, LIST) \
    Name Name::fromModel(const ModelType &model) \
    {                                            \
        Name record;                             \
        LIST(LUMENRAKE_ARCHIVE_FIELD_FROM_MODEL) \
        return record;                           \
    }                                            \
                                                 \
    void Name::applyTo(ModelType &model) const   \
    {                                            \
        LIST(LUMENRAKE_ARCHIVE_FIELD_APPLY)      \
    }

LUMENRAKE_ARCHIVE_FROM_MODEL(TaskRecord, LUMENRAKE_TASK_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(TimeEntryRecord, LUMENRAKE_TIME_ENTRY_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(DayPlanRecord, LUMENRAKE_DAY_PLAN_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(DayReviewRecord, LUMENRAKE_DAY_REVIEW_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(RoutineRecord, LUMENRAKE_ROUTINE_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(ProjectRecord, LUMENRAKE_PROJECT_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(TagRecord, LUMENRAKE_TAG_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_FROM_MODEL(BacklogRecord, LUMENRAKE_BACKLOG_RECORD_FIELDS)
