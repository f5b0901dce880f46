#pragma once

#include "book/DataPaths.h"
#include "search/SearchService.h"

#include <QLineEdit>

#include <memory>

class QListWidget;
class QListWidgetItem;

// The search over every group: a box in the header, and under it the records it finds, each as
// "Name — group — the field that matched" with the matches marked. The results answer the text
// as typed, read from the group files as they are now; Enter or a click asks for the record.
class SearchBox : public QLineEdit
{
    Q_OBJECT
  public:
    // The results list is a child of `window`, over its pages.
    // The service is the application's, and outlives the box.
    SearchBox(Search::Service& service, QWidget* window, QWidget* parent);
    ~SearchBox() override;

    // Reads the groups ahead of the first keystroke.
    void Prepare();
    // Searches the text again (the groups may have changed) and shows what it finds.
    void Search();
    void HideResults();
    QListWidget* ResultList() const { return list_; }
    // The last answer shown; null before the first.
    const Search::Results* Shown() const { return shown_.get(); }

  signals:
    void openRequested(const QString& group, const QString& record);
    // After the results of a text are shown (tests and benchmarks wait for it).
    void resultsShown();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Show(const std::shared_ptr<const Search::Results>& results);
    void PlaceList();
    void Move(int step);
    void Open(QListWidgetItem* item);

    Search::Service& service_;
    QWidget* window_;
    QListWidget* list_;
    std::shared_ptr<const Search::Results> shown_;
    bool open_ = false; // the results are wanted: typed, and not closed since
};
