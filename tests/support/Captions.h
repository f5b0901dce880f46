#pragma once

// Checks of what a user reads: captions cut short by their controls, on the window and on each
// of its dialogs.
#include "support/Window.h"

#include "app/RolvikFrm.h"
#include "dialogs/AddToGroups.h"
#include "dialogs/BirthdayExport.h"
#include "dialogs/CsvExport.h"
#include "supportpages/AboutDialog.h"
#include "supportpages/DonatePrompt.h"
#include "update/UpdateChecker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>

// Shows each of the program's six dialogs in turn, as a user would meet it, for a check.
inline void ForEveryDialog(WindowFixture& w, const std::function<void(QDialog&)>& check)
{
    TRolvikFrm& frm = *w.frm;
    const DataPaths paths(w.dir.AppDir());
    TfrmAbout about(w.fake.Get(), frm.Addresses());
    TfrmDonate prompt(w.fake.Get(), frm.Addresses());
    TfrmUCheck update(w.fake.Get(), {QStringLiteral("a"), QStringLiteral("b")});
    TfrmCSV csv(paths, w.fake.Get(), *frm.Viewer());
    TfrmExport birthdays(paths, w.fake.Get(), [] { return 2026; });
    TfrmACM chooser({QStringLiteral("Friends")});
    chooser.SetTitle(QStringLiteral("Export Birthdays to iCalendar"));
    for (QDialog* d :
         std::initializer_list<QDialog*>{&about, &prompt, &update, &csv, &birthdays, &chooser}) {
        d->show();
        QApplication::processEvents();
        check(*d);
        d->hide();
    }
}

// Every caption of the window's pages cut short by its control: a button, box or label whose
// text needs more room than the control has.
inline QStringList CutCaptions(QWidget& top)
{
    QStringList out;
    const auto text = [](QString t) {
        return t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    };
    for (QWidget* c : top.findChildren<QWidget*>()) {
        if (!c->isVisibleTo(&top))
            continue;
        int need = 0;
        QString caption;
        if (auto* b = qobject_cast<QToolButton*>(c);
            b && !b->text().isEmpty() && b->toolButtonStyle() != Qt::ToolButtonIconOnly) {
            caption = text(b->text());
            need = b->fontMetrics().horizontalAdvance(caption) + 6;
        } else if (auto* b = qobject_cast<QPushButton*>(c); b && !b->text().isEmpty()) {
            caption = text(b->text());
            need = b->fontMetrics().horizontalAdvance(caption) + 6;
        } else if (auto* b = qobject_cast<QCheckBox*>(c); b && !b->text().isEmpty()) {
            caption = b->text();
            need = b->sizeHint().width();
        } else if (auto* b = qobject_cast<QRadioButton*>(c); b && !b->text().isEmpty()) {
            caption = b->text();
            need = b->sizeHint().width();
        } else if (auto* l = qobject_cast<QLabel*>(c);
                   l && !l->text().isEmpty() && !l->wordWrap() && l->textFormat() != Qt::RichText &&
                   !Qt::mightBeRichText(l->text())) {
            caption = text(l->text());
            need = l->fontMetrics().horizontalAdvance(caption) + 2 * l->margin() + l->indent();
        }
        if (need > c->width())
            out << QStringLiteral("%1 \"%2\" (%3 of %4)")
                       .arg(c->objectName(), caption)
                       .arg(c->width())
                       .arg(need);
    }
    return out;
}
