/*
 * Turns a list of birthdays into the text of one iCalendar file. Each usable event becomes a
 * yearly VEVENT, with an alarm inside it when a reminder is asked for, and its UID is derived from
 * the group and record names alone. The components are built as a libical tree under one calendar,
 * which is turned into text at the end and then freed as a whole.
 */
#include "interchange/BirthdayCalendar.h"

#include "core/Error.h"

#include <QCryptographicHash>
#include <QDate>

#include <libical/ical.h>

#include <memory>

// Hashes the two case-folded names. The control character between them keeps "ab" + "c" apart from
// "a" + "bc". A change to the key or the hash changes every UID, and calendars would then import
// the same birthdays a second time.
QString BirthdayUid(const QString& group, const QString& record)
{
    // Group and record names compare without regard to case.
    const QByteArray key = group.toCaseFolded().toUtf8() + '\x1f' + record.toCaseFolded().toUtf8();
    return QStringLiteral("birthday-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral("@rolvik.invalid");
}

QByteArray BirthdayCalendar(const QList<BirthdayEvent>& events, const QDateTime& stamp,
                            std::optional<int> remindDaysBefore)
{
    // Freeing the calendar frees all that was added to it, so the parts are not freed one by one.
    const auto free = [](icalcomponent* c) { icalcomponent_free(c); };
    std::unique_ptr<icalcomponent, decltype(free)> calendar(
        icalcomponent_new(ICAL_VCALENDAR_COMPONENT), free);
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Tandrel//Rolvik//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    icaltimetype now =
        icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    for (const BirthdayEvent& e : events) {
        const bool leapDay = e.month == 2 && e.day == 29;
        // The year of the first event: the birth year when known, else a leap year, so that
        // every day of the year exists.
        int year = e.year > 0 && e.year <= 9999 ? e.year : 2000;
        // 29 February is tested as the 28th, since the birth year need not be a leap year. For
        // 1990 the event then starts on 28 February 1990; for 2000 it keeps the 29th.
        if (!QDate::isValid(year, e.month, leapDay ? 28 : e.day))
            continue;
        int day = e.day;
        if (leapDay && !QDate::isLeapYear(year))
            day = 28; // the last day of February in that year; the rule below keeps it so

        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event,
                                   icalproperty_new_uid(BirthdayUid(e.group, e.record).toUtf8()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(now));
        // A null date is marked as a date without a time, which makes the event last all day.
        icaltimetype start = icaltime_null_date();
        start.year = year;
        start.month = e.month;
        start.day = day;
        icalcomponent_add_property(event, icalproperty_new_dtstart(start));
        icalrecurrencetype rule;
        icalrecurrencetype_clear(&rule);
        rule.freq = ICAL_YEARLY_RECURRENCE;
        // Day -1 counts from the end of the month, so this means the last day of February.
        // ICAL_RECURRENCE_ARRAY_MAX ends each list. Other birthdays need no such parts: the yearly
        // rule repeats the start date.
        if (leapDay) {
            rule.by_month[0] = 2;
            rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
            rule.by_month_day[0] = -1;
            rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
        }
        icalcomponent_add_property(event, icalproperty_new_rrule(rule));
        icalcomponent_add_property(
            event, icalproperty_new_summary((QStringLiteral("Birthday: ") + e.name).toUtf8()));
        icalcomponent_add_property(event, icalproperty_new_categories("Birthday"));
        // Transparent events do not mark the day as busy.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        if (remindDaysBefore && *remindDaysBefore >= 0) {
            icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
            icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
            icalcomponent_add_property(
                alarm,
                icalproperty_new_description((QStringLiteral("Birthday: ") + e.name).toUtf8()));
            icaltriggertype trigger = icaltriggertype_from_int(0);
            // A negative duration lies before the start: 2 days give -172800 seconds, and 0 fires
            // at the start of the day itself.
            trigger.duration = icaldurationtype_from_int(-*remindDaysBefore * 24 * 3600);
            icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
            icalcomponent_add_component(event, alarm);
        }
        icalcomponent_add_component(calendar.get(), event);
    }
    // The _r form hands over a buffer the caller must release, so the text is copied into a
    // QByteArray before the buffer is freed.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    if (!text)
        throw RolvikError(QStringLiteral("The calendar could not be written: %1")
                              .arg(QString::fromUtf8(icalerror_strerror(icalerrno))));
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}
