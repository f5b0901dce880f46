#pragma once

#include "platform/Platform.h"
#include "rules/SupportLinks.h"

#include <QColor>
#include <QWidget>

class ClickLabel;
class QLineEdit;
class QTabWidget;
class TIntEdit;

// The "Support Us!" page: seven ways to help, share links, and the donation tabs.
class SupportPage : public QWidget
{
    Q_OBJECT
  public:
    SupportPage(const Platform& platform, const SupportAddresses& addresses,
                QWidget* parent = nullptr);

    QTabWidget* DonationTabs() const { return pageControl2_; }
    TIntEdit* AmountCP() const { return amCP_; }
    TIntEdit* AmountSkrill() const { return amSkrill_; }

    void imgCPClick2();
    void btnSkrillClick2();
    void btnDInfoClick();
    void DonateTri2();

  signals:
    // "Contributor List": the shell shows the Contributor page.
    void contributorListRequested();

  private:
    QWidget* CryptoTab();
    // The two payment services' tabs: an amount field, a picture that pays, a sign-up link.
    struct PaymentService {
        const char* tab;
        const char* amount;
        TIntEdit** field;
        const char* button;
        QString name;
        QColor colour;
        void (SupportPage::*click)();
        const char* link;
        QString signUp;
    };
    QWidget* PaymentTab(const PaymentService& service);
    QWidget* PayeerTab();
    QWidget* OtherTab();
    TIntEdit* AmountField(QWidget* tab, const char* name);
    void OpenPayment(TIntEdit* amount, QString (*address)(const SupportAddresses&, const QString&));

    Platform platform_;
    SupportAddresses addresses_;
    ClickLabel* label35_;
    QTabWidget* pageControl2_;
    TIntEdit* amCP_ = nullptr;
    TIntEdit* amSkrill_ = nullptr;
};
