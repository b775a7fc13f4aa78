/*
 * Turns vibration requests into calls on Android's vibrator service, with effect objects from API
 * level 26 and plain lengths below it. OpenAndroidVibrator finds the service through SDL's JNI
 * environment, makes global references to it and the effect class, and gives them to a
 * JniVibratorService that the returned AndroidVibrator owns. Each call there fetches the
 * environment, looks up the Java method, calls it and clears a pending exception last. Builds for
 * other systems get stubs returning null and 0.
 */
#include "engine/platform/AndroidVibrator.h"

#include "engine/log/Log.h"

#ifdef __ANDROID__
#include <SDL.h>
#include <SDL_system.h>
#include <jni.h>
#endif

namespace engine {

AndroidVibrator::AndroidVibrator(int apiLevel, std::unique_ptr<VibratorService> service)
    : apiLevel_(apiLevel), service_(std::move(service)) {}

bool AndroidVibrator::HasVibrator() const { return service_ != nullptr && service_->HasVibrator(); }

void AndroidVibrator::Vibrate(int milliseconds) {
  if (service_ == nullptr) return;
  if (apiLevel_ >= kEffectsApiLevel) {
    // The default amplitude, -1, is Android's own marker for letting the device choose the
    // strength.
    service_->VibrateOneShot(milliseconds, kDefaultAmplitude);
  } else {
    service_->Vibrate(milliseconds);
  }
}

// An empty pattern never reaches Java. With {0, 40, 60, 40} the motor starts at once for 40 ms,
// rests 60 and runs 40 more; a repeat of 2 would then loop from the 60 ms rest, and -1 stops
// there.
void AndroidVibrator::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
  if (service_ == nullptr || pattern.empty()) return;
  if (apiLevel_ >= kEffectsApiLevel) {
    service_->VibrateWaveform(pattern, repeat);
  } else {
    service_->VibratePattern(pattern, repeat);
  }
}

void AndroidVibrator::Cancel() {
  if (service_ != nullptr) service_->Cancel();
}

#ifdef __ANDROID__

namespace {

// Holds global references to the vibrator service and, from API level 26, the effect class;
// every call fetches the thread's environment from SDL, as JNI environments are per thread.
class JniVibratorService final : public VibratorService {
 public:
  // Takes over both global references and deletes them in the destructor. The effect class may be
  // null, in which case the effect calls return without doing anything.
  JniVibratorService(jobject vibrator, jclass effectClass) : vibrator_(vibrator), effectClass_(effectClass) {}
  ~JniVibratorService() override {
    JNIEnv* env = Env();
    if (env == nullptr) return;
    if (vibrator_ != nullptr) env->DeleteGlobalRef(vibrator_);
    if (effectClass_ != nullptr) env->DeleteGlobalRef(effectClass_);
  }

  bool HasVibrator() override {
    JNIEnv* env = Env();
    jmethodID m = Method(env, "hasVibrator", "()Z");
    // A failed lookup gives a null method and leaves a Java exception pending, so the call is
    // skipped, the answer is false and Clear removes the exception.
    bool has = m != nullptr && env->CallBooleanMethod(vibrator_, m) == JNI_TRUE;
    Clear(env);
    return has;
  }
  void Vibrate(int64_t milliseconds) override {
    JNIEnv* env = Env();
    // CallVoidMethod is variadic, so the argument must have exactly the width the signature names:
    // J is a 64-bit jlong.
    if (jmethodID m = Method(env, "vibrate", "(J)V")) env->CallVoidMethod(vibrator_, m, static_cast<jlong>(milliseconds));
    Clear(env);
  }
  void VibrateOneShot(int64_t milliseconds, int amplitude) override {
    JNIEnv* env = Env();
    if (env == nullptr || effectClass_ == nullptr) return;
    jmethodID make = env->GetStaticMethodID(effectClass_, "createOneShot", "(JI)Landroid/os/VibrationEffect;");
    if (make != nullptr) {
      jobject effect = env->CallStaticObjectMethod(effectClass_, make, static_cast<jlong>(milliseconds),
                                                   static_cast<jint>(amplitude));
      PlayEffect(env, effect);
    }
    Clear(env);
  }
  void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override {
    JNIEnv* env = Env();
    jlongArray array = Array(env, pattern);
    // When the array could not be made, the lookup is skipped too, because an exception may be
    // pending and most JNI calls are not allowed then.
    if (jmethodID m = array != nullptr ? Method(env, "vibrate", "([JI)V") : nullptr) {
      env->CallVoidMethod(vibrator_, m, array, static_cast<jint>(repeat));
    }
    // Local references otherwise last until native code returns to Java, so they are deleted by
    // hand. Deleting is allowed while an exception is pending, which lets Clear come last.
    if (array != nullptr) env->DeleteLocalRef(array);
    Clear(env);
  }
  void VibrateWaveform(const std::vector<int64_t>& pattern, int repeat) override {
    JNIEnv* env = Env();
    if (env == nullptr || effectClass_ == nullptr) return;
    jlongArray array = Array(env, pattern);
    jmethodID make = env->GetStaticMethodID(effectClass_, "createWaveform", "([JI)Landroid/os/VibrationEffect;");
    if (array != nullptr && make != nullptr) {
      PlayEffect(env, env->CallStaticObjectMethod(effectClass_, make, array, static_cast<jint>(repeat)));
    }
    if (array != nullptr) env->DeleteLocalRef(array);
    Clear(env);
  }
  void Cancel() override {
    JNIEnv* env = Env();
    if (jmethodID m = Method(env, "cancel", "()V")) env->CallVoidMethod(vibrator_, m);
    Clear(env);
  }

 private:
  static JNIEnv* Env() { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); }
  // Looks the method up on the object's own class at each call. Null means no environment, no
  // vibrator or no such method, so callers need only test the result before using the environment.
  jmethodID Method(JNIEnv* env, const char* name, const char* signature) {
    if (env == nullptr || vibrator_ == nullptr) return nullptr;
    jclass cls = env->GetObjectClass(vibrator_);
    jmethodID m = env->GetMethodID(cls, name, signature);
    env->DeleteLocalRef(cls);
    return m;
  }
  static jlongArray Array(JNIEnv* env, const std::vector<int64_t>& values) {
    if (env == nullptr) return nullptr;
    jlongArray array = env->NewLongArray(static_cast<jsize>(values.size()));
    if (array == nullptr) return nullptr;
    // The converted copy provides the jlong pointer SetLongArrayRegion needs without assuming that
    // jlong and int64_t are the same C++ type.
    std::vector<jlong> copy(values.begin(), values.end());
    env->SetLongArrayRegion(array, 0, static_cast<jsize>(copy.size()), copy.data());
    return array;
  }
  // Takes over the local reference to the effect and deletes it after playing. A null effect means
  // its creation failed; the caller's Clear then deals with the exception.
  void PlayEffect(JNIEnv* env, jobject effect) {
    if (effect == nullptr) return;
    if (jmethodID m = Method(env, "vibrate", "(Landroid/os/VibrationEffect;)V")) env->CallVoidMethod(vibrator_, m, effect);
    env->DeleteLocalRef(effect);
  }
  // A Java exception (a missing permission, an old system) must not stay pending into SDL.
  static void Clear(JNIEnv* env) {
    if (env != nullptr && env->ExceptionCheck()) {
      env->ExceptionClear();
      Log::Warning("Vibration: the vibrator refused a call");
    }
  }

  jobject vibrator_;
  jclass effectClass_;
};

}  // namespace

std::unique_ptr<AndroidVibrator> OpenAndroidVibrator() {
  auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
  auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
  if (env == nullptr || activity == nullptr) return nullptr;
  int apiLevel = SDL_GetAndroidSDKVersion();

  jobject service = nullptr;
  jclass activityClass = env->GetObjectClass(activity);
  jmethodID getService = env->GetMethodID(activityClass, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
  if (getService != nullptr) {
    jstring name = env->NewStringUTF("vibrator");
    service = env->CallObjectMethod(activity, getService, name);
    env->DeleteLocalRef(name);
  }
  env->DeleteLocalRef(activityClass);
  // SDL hands out the activity as a new local reference that the caller has to delete.
  env->DeleteLocalRef(activity);
  // The lookup or getSystemService may have thrown; the exception has to go before further JNI
  // calls are made.
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (service == nullptr) {
    Log::Warning("Vibration: this device offers no vibrator service");
    return nullptr;
  }

  jclass effectClass = nullptr;
  // The effect class exists only from this level on. If FindClass fails anyway, its exception is
  // cleared and effectClass stays null.
  if (apiLevel >= AndroidVibrator::kEffectsApiLevel) {
    jclass local = env->FindClass("android/os/VibrationEffect");
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (local != nullptr) {
      effectClass = static_cast<jclass>(env->NewGlobalRef(local));
      env->DeleteLocalRef(local);
    }
  }
  // Local references end with this native call, while the service object is used much later, so it
  // gets a global one.
  jobject global = env->NewGlobalRef(service);
  env->DeleteLocalRef(service);
  return std::make_unique<AndroidVibrator>(apiLevel, std::make_unique<JniVibratorService>(global, effectClass));
}

int AndroidApiLevel() { return SDL_GetAndroidSDKVersion(); }

#else

// Null makes the Platform constructor keep its DesktopVibrator.
std::unique_ptr<AndroidVibrator> OpenAndroidVibrator() { return nullptr; }
int AndroidApiLevel() { return 0; }

#endif

}  // namespace engine
