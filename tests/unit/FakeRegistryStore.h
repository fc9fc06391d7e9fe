// An in-memory registry for the logic's tests, with a log of the writes it took.
#pragma once

#include <string>
#include <vector>

#include "settings/RegText.h"
#include "settings/RegistryStore.h"

namespace zelm::test {

class FakeRegistryStore : public IRegistryStore {
  public:
    // Misses count as reads too; an absent value comes back as nullopt.
    std::optional<RegValue> GetValue(const std::string& keyPath, const std::string& name) override {
        ++reads;
        if (const RegValue* v = document.Find(keyPath, name))
            return *v;
        return std::nullopt;
    }
    // The name is logged before the failure check, so writes lists refused attempts as well, while
    // document keeps its old value.
    bool SetValue(const std::string& keyPath, const std::string& name,
                  const RegValue& value) override {
        writes.push_back(name);
        if (failWrites)
            return false;
        document.Set(keyPath, name, value);
        return true;
    }
    void BeginBatch() override { ++batches; }
    // Nothing is held back during a batch: SetValue has already changed document, and this only
    // reports whether writes are set to fail.
    bool EndBatch() override { return !failWrites; }

    RegDocument document;
    std::vector<std::string> writes;
    int reads = 0;
    int batches = 0;
    bool failWrites = false;
};

inline constexpr char kConfigPath[] = "HKEY_CURRENT_USER\\Software\\RQZ\\Zelm\\Config";

}  // namespace zelm::test
