# Tests of src/shell
