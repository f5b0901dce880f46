#pragma once

#include <QString>

#include <optional>

// The desktop's secret store (a keyring), for passwords that must never be in a file of ours.
class Secrets
{
  public:
    virtual ~Secrets() = default;
    // Whether a store answers at all; where none does, a password lives for one run only.
    virtual bool Available() = 0;
    virtual std::optional<QString> Read(const QString& key) = 0;
    // False when the store refused it.
    virtual bool Write(const QString& key, const QString& secret) = 0;
    virtual void Remove(const QString& key) = 0;
};
