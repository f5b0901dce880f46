#pragma once

#include "app/IdManagerPage.h"
#include "app/RecordList.h"
#include "app/RolvikFrm.h"
#include "app/Settings.h"
#include "editor/RecordEditor.h"
#include "support/Fakes.h"
#include "support/Fixtures.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include <functional>
#include <memory>

// The real main window over a temporary program folder and the scripted fakes.
struct WindowFixture {
    AppFolder dir;
    FakePlatform fake;
    std::unique_ptr<TRolvikFrm> frm;

    // The donation prompt is modal: tests that want it at start say so (AllowDonationPrompt).
    WindowFixture() { fake.registry.WriteString(kRegSupportKey, kProductKey, QStringLiteral("0")); }
    void AllowDonationPrompt()
    {
        fake.registry.values.remove(FakeRegistry::Id(kRegSupportKey, kProductKey));
    }
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;
    // A scripted answer that no dialog asked for means the test did not run what it meant to.
    ~WindowFixture()
    {
        if (!fake.dialogs.ScriptUsedUp())
            ADD_FAILURE() << "scripted dialog answers were left unused";
    }

    TRolvikFrm& Start()
    {
        frm = std::make_unique<TRolvikFrm>(dir.AppDir(), dir.Path(QStringLiteral("rolvik")),
                                           fake.Get());
        return *frm;
    }
    IdManagerPage& M() const { return *frm->Manager(); }
    template <typename W = QWidget> W* Find(const char* name) const
    {
        W* w = frm->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no control named %s", name);
        return w;
    }
    void Click(const char* button) const
    {
        QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton);
    }
    QString Group() const { return M().CurrentGroup(); }
    QStringList Groups() const
    {
        QStringList out;
        for (int i = 0; i < M().GroupList()->count(); ++i)
            out << M().GroupList()->itemText(i);
        return out;
    }
    QStringList Records() const { return M().IDList()->Names(); }
    // Chooses a record in IDList as the user does.
    void ClickRecord(const QString& name) const
    {
        RecordList* list = M().IDList();
        const int row = int(list->Names().indexOf(name));
        if (row < 0)
            qFatal("no record %s", qPrintable(name));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
};

// Answers the next modal dialog of type D once it is open (looking every few milliseconds), as
// a user would; destroyed before a dialog came, it stops looking.
// Presses Cancel on the progress dialog of work beside the window as soon as it shows (the tests
// set BackgroundWork's delay to 0 first).
class CancelProgress
{
  public:
    CancelProgress()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(top);
                    progress && progress->isVisible() && !cancelled_) {
                    emit progress->canceled(); // as its Cancel button does
                    cancelled_ = true;
                }
        });
        timer_.start(0);
    }
    bool Cancelled() const { return cancelled_; }

  private:
    QTimer timer_;
    bool cancelled_ = false;
};

template <typename D> class ModalAnswer
{
  public:
    explicit ModalAnswer(std::function<void(D&)> answer) : answer_(std::move(answer))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
                timer_.stop();
                ++answered_;
                answer_(*d);
            }
        });
        timer_.start(5);
    }
    int Answered() const { return answered_; }

  private:
    std::function<void(D&)> answer_;
    QTimer timer_;
    int answered_ = 0;
};
