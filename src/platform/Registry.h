#pragma once

#include <QString>

// String values under key paths of the current user ("Software\Tandrel"). On Windows this is
// HKEY_CURRENT_USER; elsewhere one INI file in the user's configuration folder.
class Registry
{
  public:
    virtual ~Registry() = default;
    // Empty when the key or the value does not exist; never creates anything.
    virtual QString ReadString(const QString& key, const QString& name) const = 0;
    // Creates the key with its parents when missing; throws RolvikError on failure.
    virtual void WriteString(const QString& key, const QString& name, const QString& value) = 0;
};

// The stand-in for the registry off Windows: one section per key path.
class IniRegistry : public Registry
{
  public:
    explicit IniRegistry(QString file);
    // $XDG_CONFIG_HOME/Tandrel/registry.ini, ~/.config when XDG_CONFIG_HOME is unset.
    static QString DefaultFile();

    QString ReadString(const QString& key, const QString& name) const override;
    void WriteString(const QString& key, const QString& name, const QString& value) override;

  private:
    QString file_;
};
