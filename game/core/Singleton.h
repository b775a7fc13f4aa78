#pragma once

// A plain process-wide object, created on first use and then initialised once.
template <class T>
class Singleton {
 public:
  static T& Instance() {
    static T* instance = [] {
      // Never destroyed: listeners and callers may reach it while other statics shut down.
      T* created = new T();
      created->Initialize();
      return created;
    }();
    return *instance;
  }

  virtual void Initialize() { initialized = true; }
  bool initialized = false;

 protected:
  Singleton() = default;
  virtual ~Singleton() = default;
};
