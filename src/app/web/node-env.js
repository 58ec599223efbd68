// Programs run under node see node's environment (LUMENFALL_DATA, LUMENFALL_TUNING, HOME, ...), as a
// native program sees its own.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
