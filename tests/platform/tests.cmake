# Tests of src/platform
