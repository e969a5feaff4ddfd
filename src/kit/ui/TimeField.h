#pragma once

#include <QTimeEdit>

// A field for a time of day whose every step a screen reader speaks. To assistive technologies its
// value is the time's minute of the day (9:01 is 541), within its range, so that each press of Up or
// Down gives a new value, which Orca speaks as the field's text ("9:02"); a value an assistive
// technology sets moves the time there. A plain time edit reads as 0 in 0…0 whatever it shows
// (QtInternals::spinBoxValueReadFromItsProperties says why), and Orca says its first step only.
class TimeField : public QTimeEdit
{
    Q_OBJECT
    // Read (and "value" written) by name by Qt's accessible spin box; the application reads time().
    Q_PROPERTY(int value READ minuteOfDay WRITE setMinuteOfDay)
    Q_PROPERTY(int minimum READ minimumMinute)
    Q_PROPERTY(int maximum READ maximumMinute)
    Q_PROPERTY(int stepSize READ minuteStep)

public:
    explicit TimeField(QWidget *parent = nullptr);

    int minuteOfDay() const;
    // Moves the time to `minute` of the day, kept within the field's range, as a step does (the
    // time's change signals go out).
    void setMinuteOfDay(int minute);
    int minimumMinute() const;
    int maximumMinute() const;
    int minuteStep() const { return 1; }

protected:
    void focusInEvent(QFocusEvent *event) override;
};
