#pragma once

#include "platform/Platform.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTemporaryDir;
class QToolButton;

// The update dialog: asks the chosen update server for the latest version of this product and
// offers the download page when it is newer than the running one.
class TfrmUCheck : public QDialog
{
    Q_OBJECT
  public:
    // servers: the base addresses of update servers 1 to 3.
    TfrmUCheck(const Platform& platform, const QStringList& servers, QWidget* parent = nullptr);
    ~TfrmUCheck() override;

    void FormCreate();
    void ServerSelect(QToolButton* sender);
    void FormKeyPress(int key);
    void BitBtn1Click();
    void lblResClick();

    const QString& UpdateUrl() const { return updateUrl_; }
    QLabel* Current() const { return lblCurrent_; }
    void SetHeaderColour(const QColor& colour);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowFailureState();
    QString AnswerFile();

    Platform platform_;
    QStringList servers_;
    QString updateUrl_;
    QLabel* lblCurrent_;
    QLabel* lblLatest_;
    QLabel* currentHeader_;
    QLabel* latestHeader_;
    QButtonGroup* serverGroup_;
    QPushButton* bitBtn1_;
    QLabel* lblRes_;
    // The answer is saved in a folder private to this user and this dialog, so no other user
    // can plant or link a file under its name beforehand.
    std::unique_ptr<QTemporaryDir> answerFolder_;
};
